/*
 * Drives the timer manager and the node pool with real engine frames of 0.1 s game time and
 * compares firings and node states with frames counted by hand. HostFixture builds an engine with
 * a GameRoot, which gives timers the host they need, and its recorder notes the game time of each
 * firing. PoolFixture adds a template and two parents for pooled nodes. Both managers are reached
 * through a shared instance, so the tests rely on starting with fresh state, as the expected first
 * id of 1 shows.
 */
#include "core/mgrs/timer_mgr.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/object_pool.h"
#include "core/tessel/service_host.h"
#include "engine/app/engine.h"
#include "engine/log/log.h"
#include "engine/scene/node_template.h"
#include "logic/game_root.h"

using Core::Mgrs::TimerMgr;

namespace {

// One frame = 0.1 s keeps the arithmetic readable.
constexpr float Dt = 0.1f;

struct HostFixture : ::testing::Test {
    Engine engine;
    GameRoot* root = nullptr;
    std::vector<float> firedAt;

    void SetUp() override {
        root = engine.GetScene().CreateNode("GameRoot")->AddComponent<GameRoot>();
    }
    void Frames(int n) { engine.RunFrames(n, Dt); }
    // The callback holds the fixture's `this`. It adds one entry per firing, so the size of the
    // list counts firings and the values tell when they came.
    std::function<void()> Recorder() {
        return [this] { firedAt.push_back(Time::GameTime()); };
    }
};

TEST_F(HostFixture, DefaultTimerFiresOnceInTheNextFrameAndLeavesAFrameLater) {
    int id = TimerMgr::Ins().StartTimer(Recorder());
    EXPECT_EQ(id, 1);
    EXPECT_TRUE(firedAt.empty());
    Frames(1);
    EXPECT_EQ(firedAt.size(), 1u);
    // Having fired, the timer is still listed: its routine ends one frame later.
    EXPECT_TRUE(TimerMgr::Ins().IsRunning(id));
    Frames(1);
    EXPECT_FALSE(TimerMgr::Ins().IsRunning(id));
    Frames(5);
    EXPECT_EQ(firedAt.size(), 1u);
}

TEST_F(HostFixture, RepeatsAfterTheDelayAtEachInterval) {
    // Delay 2 s, three firings, 1 s apart, so at 2, 3 and 4 s. Sixty frames cover 6 s and leave
    // room for a fourth that must not come.
    TimerMgr::Ins().StartTimer(Recorder(), 2, 3, 1);
    Frames(60);
    ASSERT_EQ(firedAt.size(), 3u);
    // Adding up 0.1f steps is inexact and can push a firing into the next frame, hence a tolerance
    // of one frame and a little more.
    EXPECT_NEAR(firedAt[0], 2.0f, Dt + 1e-3f);
    EXPECT_NEAR(firedAt[1], 3.0f, Dt + 1e-3f);
    EXPECT_NEAR(firedAt[2], 4.0f, Dt + 1e-3f);
    EXPECT_TRUE(TimerMgr::Ins().timerRoutines.empty());
}

TEST_F(HostFixture, ZeroOrNegativeCountsNeverFireAndEndAfterTheDelay) {
    int a = TimerMgr::Ins().StartTimer(Recorder(), 0.5f, 0);
    // Of the negative counts used here, -1 runs endlessly, as the next test shows, while -3
    // behaves like zero.
    int b = TimerMgr::Ins().StartTimer(Recorder(), 0.5f, -3);
    Frames(10);
    EXPECT_TRUE(firedAt.empty());
    EXPECT_FALSE(TimerMgr::Ins().IsRunning(a));
    EXPECT_FALSE(TimerMgr::Ins().IsRunning(b));
}

TEST_F(HostFixture, EndlessTimerWithZeroIntervalFiresEveryFrameUntilEnded) {
    int id = TimerMgr::Ins().StartTimer(Recorder(), 0, -1, 0);
    Frames(5);
    EXPECT_EQ(firedAt.size(), 5u);
    TimerMgr::Ins().EndTimer(id);
    // Ending an id that is already gone must change nothing.
    TimerMgr::Ins().EndTimer(id);
    Frames(5);
    EXPECT_EQ(firedAt.size(), 5u);
    // Ids count on and are not handed out again after a timer ends.
    EXPECT_EQ(TimerMgr::Ins().StartTimer(Recorder()), id + 1);
}

TEST_F(HostFixture, BoundTimerEndsWhenItsNodeIsDisabled) {
    auto* owner = engine.GetScene().CreateNode("owner")->AddComponent<GameRoot>();
    // The second GameRoot was added later, so the first is named as host explicitly; were the host
    // on the disabled node, the free timer could stop too.
    Core::SetServiceHost(root);
    int bound = TimerMgr::Ins().StartTimer(Recorder(), 0, -1, 0, owner);
    int free = TimerMgr::Ins().StartTimer([] {}, 0, -1, 0);
    Frames(2);
    owner->Node().SetActive(false);
    Frames(2);
    // Only the bound timer records, so 2 stands for the two frames before its node was disabled.
    EXPECT_EQ(firedAt.size(), 2u);
    EXPECT_FALSE(TimerMgr::Ins().IsRunning(bound));
    EXPECT_TRUE(TimerMgr::Ins().IsRunning(free));
}

TEST_F(HostFixture, PausedClockHoldsTheDelay) {
    TimerMgr::Ins().StartTimer(Recorder(), 0.3f);
    Time::SetTimeScale(0);
    // The delay counts scaled time: these 20 frames add nothing, while the 5 later ones add 0.5 s,
    // enough for 0.3.
    Frames(20);
    EXPECT_TRUE(firedAt.empty());
    Time::SetTimeScale(1);
    Frames(5);
    EXPECT_EQ(firedAt.size(), 1u);
}

TEST_F(HostFixture, ThrowingCallbackEndsItsTimerAndFreesItsId) {
    LogCapture log;
    int id =
        TimerMgr::Ins().StartTimer([] { throw std::runtime_error("callback failed"); }, 0, -1, 0);
    Frames(3);
    EXPECT_FALSE(TimerMgr::Ins().IsRunning(id));
    // The timer would fire in every frame, so a single error line after three frames shows it did
    // not run again. The exception must not leave RunFrames either.
    EXPECT_EQ(log.Count(LogLevel::Error, "callback failed"), 1);
}

TEST_F(HostFixture, StartTimerWithoutAHostFails) {
    Destroy(&root->Node());
    // Lets the destruction take effect before the host is looked for.
    Frames(1);
    EXPECT_THROW(TimerMgr::Ins().StartTimer([] {}), MissingReferenceError);
}

struct PoolFixture : HostFixture {
    std::unique_ptr<SceneNode> original = std::make_unique<SceneNode>("Coin");
    std::shared_ptr<NodeTemplate> prefab;
    SceneNode* parentA = nullptr;
    SceneNode* parentB = nullptr;

    void SetUp() override {
        HostFixture::SetUp();
        original->GetTransform().SetLocalPosition({0, 5, 0});
        prefab = NodeTemplate::FromNode(*original, "Coin");
        parentA = engine.GetScene().CreateNode("A");
        parentB = engine.GetScene().CreateNode("B");
        // An offset parent makes local and world positions differ, so a mix-up of the two shows.
        parentB->GetTransform().SetLocalPosition({10, 0, 0});
    }
    SceneNode* Get(SceneNode* parent, Vec3 p = {}) {
        return ObjectPool::Ins().CreateObject("coin", *prefab, &parent->GetTransform(), p);
    }
};

TEST_F(PoolFixture, ReusesTheFirstFreeNodeBeforeCreatingOne) {
    SceneNode* a = Get(parentA);
    SceneNode* b = Get(parentA);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->name, "coin");
    EXPECT_EQ(b->name, "coin");
    // Handed back in the order b, a, yet a is reused first: the order of creation decides, not the
    // order of return.
    ObjectPool::Ins().CollectObject(b);
    ObjectPool::Ins().CollectObject(a);
    EXPECT_EQ(Get(parentA), a);  // created first, reused first
    EXPECT_TRUE(a->ActiveSelf());
    EXPECT_EQ(Get(parentA), b);
    // The cache lists nodes in use as well as free ones; two entries mean that no third was
    // created.
    EXPECT_EQ(ObjectPool::Ins().cache[0].second.size(), 2u);
}

TEST_F(PoolFixture, ReusedNodeUnderANewParentKeepsItsWorldPosition) {
    SceneNode* a = Get(parentA, {1, 0, 0});
    ObjectPool::Ins().CollectObject(a);
    EXPECT_EQ(Get(parentB, {2, 0, 0}), a);
    EXPECT_EQ(a->Parent(), parentB);
    EXPECT_NEAR(a->GetTransform().Position().x, 2.0f, 1e-5f);
    // World x 2 under a parent at x 10 gives local 2 - 10 = -8.
    EXPECT_NEAR(a->GetTransform().LocalPosition().x, -8.0f, 1e-5f);
}

TEST_F(PoolFixture, DelayedCollectWaitsForGameTime) {
    SceneNode* a = Get(parentA);
    ObjectPool::Ins().CollectObject(a, 0.5f);
    Time::SetTimeScale(0);
    Frames(10);
    EXPECT_TRUE(a->ActiveSelf());
    Time::SetTimeScale(1);
    // Four frames make 0.4 s of the 0.5, and two more make 0.6. The fifth is not checked, because
    // rounding could tip it either way.
    Frames(4);
    EXPECT_TRUE(a->ActiveSelf());
    Frames(2);
    EXPECT_FALSE(a->ActiveSelf());
}

TEST_F(PoolFixture, ClearDestroysTheKeysNodesAndStartsAnew) {
    SceneNode* a = Get(parentA);
    // Reads as empty once the node is destroyed, which a plain pointer could not show.
    Ref<SceneNode> ref(a);
    ObjectPool::Ins().Clear("other");
    ObjectPool::Ins().Clear("coin");
    Frames(1);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(ObjectPool::Ins().cache.empty());
    EXPECT_NE(Get(parentA), nullptr);
    ObjectPool::Ins().ClearAll();
    // Clearing an already empty pool must do no harm.
    ObjectPool::Ins().ClearAll();
    EXPECT_TRUE(ObjectPool::Ins().cache.empty());
}

}  // namespace
