/*
 * Checks the event bus and the small building blocks around it: singletons, observable values and
 * the callbacks of a node's life. The bus tests register handlers under an identifier, notify it
 * and compare the labels that the handlers wrote into one shared list, so both the order and the
 * absence of a call can be seen. The bus is a single instance shared by the whole process, while
 * each test has its own engine and scene. Destroying a node takes effect when a frame runs, so
 * tests that destroy one run a frame before they look at the result.
 */
#include "core/events/event_mgr.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/tessel/observable.h"
#include "core/tessel/observable_life.h"
#include "core/tessel/singleton_mono.h"
#include "engine/app/engine.h"

using Core::ELevelLife;
using Core::EOrder;
using Core::EventArgs;
using Core::EventMgr;

namespace {

// calls points to the list of the fixture and has to be set before the first event. The label is
// written before extra runs, so a listener that changes the bus from inside its own call is still
// recorded.
struct Listener : Component {
    TARVO_COMPONENT("Test::Listener")
public:
    std::vector<std::string>* calls = nullptr;
    std::string label;
    std::function<void(Listener&)> extra;

    void OnEvent(const EventArgs&) {
        calls->push_back(label);
        if (extra) extra(*this);
    }
    void Other(const EventArgs&) { calls->push_back(label + ".Other"); }
    // Builds a new handler on each call. Two of them are equal because they bind the same object
    // and the same method, and the tests for duplicates and for unregistering rely on that.
    Core::EventHandler Handler() { return Core::EventHandler::Bind(this, &Listener::OnEvent); }
};

struct BusFixture : ::testing::Test {
    Engine engine;
    std::vector<std::string> calls;
    EventMgr& bus = EventMgr::Ins();

    Listener* Make(const std::string& label) {
        auto* node = engine.GetScene().CreateNode(label);
        auto* l = node->AddComponent<Listener>();
        l->calls = &calls;
        l->label = label;
        return l;
    }
};

TEST_F(BusFixture, HandlersRunInRegistrationOrderAndDuplicatesAreDropped) {
    auto* a = Make("a");
    auto* b = Make("b");
    bus.RegHandler(ELevelLife::OnLevelStart, a->Handler());
    bus.RegHandler(ELevelLife::OnLevelStart, b->Handler());
    bus.RegHandler(ELevelLife::OnLevelStart, a->Handler());  // same object, same operation
    // The same object with another method is not a duplicate, so it is kept and runs last.
    bus.RegHandler(ELevelLife::OnLevelStart, Core::EventHandler::Bind(a, &Listener::Other));
    bus.RegHandler(EOrder::OnXiaDan, a->Handler());  // another identifier: independent
    bus.Notify(ELevelLife::OnLevelStart);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "a.Other"}));
    calls.clear();
    bus.Notify(EOrder::OnXiaDan);
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
}

TEST_F(BusFixture, NotifyWithoutHandlersOrAfterUnregisteringDoesNothing) {
    auto* a = Make("a");
    bus.Notify(EOrder::OnMakeFinish);
    bus.RegHandler(EOrder::OnMakeFinish, a->Handler());
    bus.UnRegHandler(EOrder::OnMakeFinish);
    // Dropping the whole identifier removes its key, which is reported as -1. A key whose list has
    // merely become empty gives 0.
    EXPECT_EQ(bus.HandlerCount(EOrder::OnMakeFinish), -1);
    bus.Notify(EOrder::OnMakeFinish);
    EXPECT_TRUE(calls.empty());
}

TEST_F(BusFixture, UnRegisterOneRemovesOnlyTheFirstEqualEntryAndKeepsTheKey) {
    auto* a = Make("a");
    auto* b = Make("b");
    bus.RegHandler(EOrder::OnXiaDan, a->Handler());
    bus.RegHandler(EOrder::OnXiaDan, b->Handler());
    bus.UnRegHandler(EOrder::OnXiaDan, a->Handler());
    // The entry of a is already gone. This call must do nothing and leave b in place.
    bus.UnRegHandler(EOrder::OnXiaDan, a->Handler());  // nothing left to remove
    bus.Notify(EOrder::OnXiaDan);
    EXPECT_EQ(calls, (std::vector<std::string>{"b"}));
    bus.UnRegHandler(EOrder::OnXiaDan, b->Handler());
    EXPECT_EQ(bus.HandlerCount(EOrder::OnXiaDan), 0);
}

TEST_F(BusFixture, PayloadReachesEveryHandlerUnchanged) {
    auto* shop = Make("shop");
    std::vector<std::string> seen;
    // The arguments are read by position and type: 12.5f at 0 and 60 at 1. to_string writes a
    // float with six decimals, hence "12.500000" in the expected text.
    bus.RegHandler(EOrder::OnUpdateRemainderDuration, [&](const EventArgs& e) {
        seen.push_back(std::to_string(e.Float(0)) + "/" + std::to_string(e.Int(1)));
    });
    bus.RegHandler(EOrder::OnXiaDan, [&](const EventArgs& e) {
        seen.push_back(e.Get<Listener>(0) == shop ? "shop" : "other");
    });
    bus.RegHandler(ELevelLife::OnLevelWin, [&](const EventArgs& e) {
        seen.push_back(e.IsAbsent() ? "absent" : "present");
    });
    bus.Notify(EOrder::OnUpdateRemainderDuration, EventArgs::Of(12.5f, 60));
    bus.Notify(EOrder::OnXiaDan, EventArgs::Of(shop));
    // No arguments are passed here, so the handler sees an absent payload.
    bus.Notify(ELevelLife::OnLevelWin);
    EXPECT_EQ(seen, (std::vector<std::string>{"12.500000/60", "shop", "absent"}));
}

TEST_F(BusFixture, WalkFollowsTheLiveList) {
    auto* a = Make("a");
    auto* b = Make("b");
    auto* c = Make("c");
    auto* late = Make("late");
    // a appends `late` during the walk: it runs in the same walk.
    a->extra = [&](Listener&) { bus.RegHandler(EOrder::OnOrderNaDao, late->Handler()); };
    bus.RegHandler(EOrder::OnOrderNaDao, a->Handler());
    bus.Notify(EOrder::OnOrderNaDao);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "late"}));

    // b removes itself: c moves into its place and is passed over in this walk.
    calls.clear();
    b->extra = [&](Listener& self) { bus.UnRegHandler(EOrder::OnOrderSongDa, self.Handler()); };
    bus.RegHandler(EOrder::OnOrderSongDa, b->Handler());
    bus.RegHandler(EOrder::OnOrderSongDa, c->Handler());
    // The list is b, c. While b runs at place 0 it removes itself and c moves to place 0; the walk
    // goes on to place 1 and finds the end. The next notification starts again at c.
    bus.Notify(EOrder::OnOrderSongDa);
    EXPECT_EQ(calls, (std::vector<std::string>{"b"}));
    calls.clear();
    bus.Notify(EOrder::OnOrderSongDa);
    EXPECT_EQ(calls, (std::vector<std::string>{"c"}));

    // A handler dropping its whole identifier mid-walk leaves the walk safe.
    calls.clear();
    c->extra = [&](Listener&) { bus.UnRegHandler(EOrder::OnOrderSongDa); };
    bus.RegHandler(EOrder::OnOrderSongDa, a->Handler());
    bus.Notify(EOrder::OnOrderSongDa);
    // Only the first call is checked. Whether a still runs after c has dropped the identifier is
    // left open here.
    EXPECT_EQ(calls[0], "c");
}

TEST_F(BusFixture, ThrowingHandlerEndsTheNotificationAndPropagates) {
    auto* b = Make("b");
    bus.RegHandler(ELevelLife::OnLevelFail,
                   [](const EventArgs&) { throw std::runtime_error("bad"); });
    // b is registered after the throwing handler, so an empty list of calls shows that the walk
    // stopped there.
    bus.RegHandler(ELevelLife::OnLevelFail, b->Handler());
    EXPECT_THROW(bus.Notify(ELevelLife::OnLevelFail), std::runtime_error);
    EXPECT_TRUE(calls.empty());
}

TEST_F(BusFixture, BoundHandlerSurvivesDisableAndGoesWithDestroy) {
    auto* a = Make("a");
    // The third argument ties the entry to the life of a. The bus listens on the ObservableLife of
    // that node, which the test does not add itself, and removes the entry when the node is
    // destroyed.
    bus.RegHandler(ELevelLife::OnLevelReset, a->Handler(), a);
    bus.RegHandler(ELevelLife::OnLevelReset, a->Handler(), a);  // duplicate: no second hook
    EXPECT_EQ(a->Node().GetComponent<Tessel::ObservableLife>()->_OnNodeDestroyed.Size(), 1u);
    // Disabling the node does not unregister the handler; only destroying it does.
    a->Node().SetActive(false);
    bus.Notify(ELevelLife::OnLevelReset);
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
    Destroy(&a->Node());
    engine.RunFrames(1);
    // The count is 0 and not -1: the entry has gone but its key stays.
    EXPECT_EQ(bus.HandlerCount(ELevelLife::OnLevelReset), 0);
    bus.Notify(ELevelLife::OnLevelReset);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(BusFixture, HandlerOfADestroyedComponentIsPassedOver) {
    auto* a = Make("a");
    auto* b = Make("b");
    // No owner is given, so nothing removes this entry when the node is destroyed. The walk itself
    // has to notice that the target is gone and go on to b.
    bus.RegHandler(EOrder::OnOrderTimeOut, a->Handler());
    bus.RegHandler(EOrder::OnOrderTimeOut, b->Handler());
    Destroy(&a->Node());
    engine.RunFrames(1);
    bus.Notify(EOrder::OnOrderTimeOut);
    EXPECT_EQ(calls, (std::vector<std::string>{"b"}));
}

TEST(EventIds, LevelAndOrderIdentifiersShareOneKeySpaceWithoutOverlap) {
    EXPECT_EQ(Core::EventKey(ELevelLife::End), 6);
    // The order identifiers start one past the end of the level identifiers, so a key number
    // belongs to one of the two enums only. Adding a level event moves all of these numbers.
    EXPECT_EQ(Core::EventKey(EOrder::OnOrderNaDao), 7);
    EXPECT_EQ(Core::EventKey(EOrder::End), 18);
}

// The pause in the constructor gives other threads time to arrive while the instance is still
// being made. The counter is atomic because a faulty singleton would run the constructor on
// several threads at once.
struct Counted : Tessel::Singleton<Counted> {
    static inline std::atomic<int> constructed{0};
    Counted() {
        ++constructed;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
};

TEST(Singleton, ConcurrentFirstUseCreatesOneInstance) {
    for (int round = 0; round < 20; ++round) {
        // Removing the instance makes each round a first use again; without it only round 0 would
        // test anything.
        Tessel::SingletonRegistry::ResetAll();
        Counted::constructed = 0;
        std::vector<std::thread> threads;
        std::vector<Counted*> seen(16);
        // The threads wait for this flag so that they reach Ins() at nearly the same moment, not
        // one by one as they are started.
        std::atomic<bool> go{false};
        for (int i = 0; i < 16; ++i)
            threads.emplace_back([&, i] {
                while (!go) std::this_thread::yield();
                // Each thread writes its own element and the vector does not grow, so no lock is
                // needed. The results are read only after join.
                seen[i] = &Counted::Ins();
            });
        go = true;
        for (auto& t : threads) t.join();
        EXPECT_EQ(Counted::constructed, 1);
        for (auto* p : seen) EXPECT_EQ(p, seen[0]);
    }
}

// Throws on the first creation only, so a second call of Ins can show that the failure is not
// remembered.
struct Failing : Tessel::Singleton<Failing> {
    static inline int attempts = 0;
    Failing() {
        if (++attempts == 1) throw std::runtime_error("first creation fails");
    }
};

TEST(Singleton, FailedCreationPropagatesAndLeavesItEmpty) {
    EXPECT_THROW(Failing::Ins(), std::runtime_error);
    // A constructor that throws must leave no instance behind; otherwise the next Ins would hand
    // out an object that was never finished.
    EXPECT_FALSE(Failing::Exists());
    EXPECT_NO_THROW(Failing::Ins());
}

struct MonoMgr : SingletonMono<MonoMgr> {
    TARVO_COMPONENT("Test::MonoMgr")
};

TEST(SingletonMonoTest, LatestWokenInstanceIsInsAndReadsEmptyOnceDestroyed) {
    Engine engine;
    auto* first = engine.GetScene().CreateNode("first")->AddComponent<MonoMgr>();
    EXPECT_EQ(MonoMgr::Ins.Get(), first);
    auto* second = engine.GetScene().CreateNode("second")->AddComponent<MonoMgr>();
    EXPECT_EQ(MonoMgr::Ins.Get(), second);
    Destroy(&second->Node());
    engine.RunFrames(1);
    // first is still alive, but Ins does not fall back to it. It stays empty once the latest
    // instance is destroyed.
    EXPECT_FALSE(MonoMgr::Ins);
    EXPECT_THROW(MonoMgr::Ins->Name(), MissingReferenceError);
}

TEST(ObservableTest, ListenersRunOnlyOnAChangeOfAPresentValue) {
    Tessel::Observable<int> v(3);
    std::vector<int> seen;
    // The delegate is kept in a variable so that both AddListener calls pass equal ones. Of the
    // two calls of SetValue, 3 is the value already held and tells nobody, and 5 is told once.
    auto listener = Tessel::Delegate<void(int)>([&](int x) { seen.push_back(x); });
    v.AddListener(listener);
    v.AddListener(listener);  // equal: not added twice
    v.SetValue(3);
    v.SetValue(5);
    EXPECT_EQ(seen, (std::vector<int>{5}));
    EXPECT_EQ(v.Value(), 5);

    Tessel::Observable<std::shared_ptr<int>> r;
    int calls = 0;
    r.AddListener([&](std::shared_ptr<int>) { ++calls; });
    r.SetValue(std::make_shared<int>(1));  // from empty: nobody told
    EXPECT_EQ(calls, 0);
    r.SetValue(std::make_shared<int>(2));
    EXPECT_EQ(calls, 1);
}

TEST(ObservableTest, ThrowingListenerKeepsTheOldValue) {
    Tessel::Observable<int> v(1);
    // The exception leaves SetValue and the value is still 1, so a listener that throws also
    // prevents the change.
    v.AddListener([](int) { throw std::runtime_error("no"); });
    EXPECT_THROW(v.SetValue(2), std::runtime_error);
    EXPECT_EQ(v.Value(), 1);
}

TEST(ObservableLifeTest, DisableCallbacksRunEachTimeAndDestroyOnce) {
    Engine engine;
    auto* node = engine.GetScene().CreateNode("n");
    auto* life = node->AddComponent<Tessel::ObservableLife>();
    int disabled = 0, destroyed = 0;
    life->_OnNodeDisabled.Add([&] { ++disabled; });
    life->_OnNodeDestroyed.Add([&] { ++destroyed; });
    node->SetActive(false);
    node->SetActive(true);
    node->SetActive(false);
    EXPECT_EQ(disabled, 2);
    // The node is made active again so that destroying it has something to disable. This gives the
    // third call: two from SetActive(false) and one from the destruction.
    node->SetActive(true);
    Destroy(node);
    engine.RunFrames(1);
    EXPECT_EQ(disabled, 3);  // destroying an active node disables it first
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
