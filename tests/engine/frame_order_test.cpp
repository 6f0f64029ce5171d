/*
 * Steps a real Engine frame by frame and checks what runs when: module hooks, component callbacks,
 * routines, tweens, physics steps and scaled time, with a seeded random sequence tested at the
 * end. The ordering tests share one Journal between a probe module, a Recording component, a
 * routine and a tween, so the order of its lines is the order of the calls. The other tests let
 * routines and tweens write to local variables and compare these between calls to Frame, RunFrames
 * or RunSeconds. Routines and tweens refer to those locals, so the locals must outlive the
 * stepping.
 */
#include <gtest/gtest.h>

#include "engine/app/engine.h"
#include "engine/core/main_thread_queue.h"
#include "engine/log/log.h"
#include "engine/random/random_source.h"
#include "engine/tween/tween.h"
#include "tests/engine/recording_component.h"

namespace {

// Waits before it writes, so StartRoutine adds no line by itself and each resumption adds one. The
// loop has no end, and the journal is held by reference, so it must live as long as the routine
// can resume.
Routine RecordEachFrame(Journal& j) {
    for (;;) {
        co_await NextFrame{};
        j.Add("routine");
    }
}

// Writes one line for each hook the engine calls. The journal is not owned; the tests declare it
// before the Engine that takes the module, so it is destroyed after the engine.
struct PhysicsProbe : EngineModule {
    Journal* j;
    explicit PhysicsProbe(Journal* journal) : j(journal) {}
    void BeginFrame() override { j->Add("input"); }
    void PhysicsStep(float) override { j->Add("physics"); }
    void BeforeUpdate() override { j->Add("before update"); }
    void Render() override { j->Add("render"); }
    void EndOfFrame() override { j->Add("end of frame"); }
};

TEST(FrameOrder, PhasesRunInTheDesignedOrderWithinAFrame) {
    Journal j;
    Engine engine;
    engine.AddModule(std::make_unique<PhysicsProbe>(&j));
    auto* node = engine.GetScene().CreateNode("n");
    auto* r = node->AddComponent<Recording>();
    r->journal = &j;
    r->label = "r";
    r->StartRoutine(RecordEachFrame(j));
    // Ten seconds is far longer than the frames run here, so the tween is still active and calls
    // its setter in the frame under test.
    Tweens::To([] { return 0.0f; }, [&](float) { j.Add("tween"); }, 1, 10);
    engine.RunFrames(1);  // the first frame also runs Start
    // Drops the first frame's lines, so the comparison below covers a single frame without Start.
    j.lines.clear();
    // Work another thread hands in runs as the engine's own service, after the modules'
    // slot and before the every-frame hooks.
    MainThreadQueue::Post([&] { j.Add("posted work"); });
    engine.Frame(0.02f);  // exactly one physics step
    // The whole list is compared, so an extra or repeated call fails the test as surely as a wrong
    // order does.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"input", "r.FixedUpdate", "physics",
                                                 "before update", "posted work", "r.Update",
                                                 "routine", "tween", "r.LateUpdate", "render",
                                                 "end of frame"}));
}

TEST(FrameOrder, StartRunsOnceBeforeTheFirstUpdate) {
    Journal j;
    Engine engine;
    auto* r = engine.GetScene().CreateNode("n")->AddComponent<Recording>();
    r->journal = &j;
    r->label = "r";
    engine.RunFrames(3);
    EXPECT_EQ(j.Count("r.Start"), 1);
    EXPECT_LT(j.IndexOf("r.Start"), j.IndexOf("r.Update"));
    EXPECT_EQ(j.Count("r.Update"), 3);
}

TEST(FrameClockTest, PhysicsStepsFollowScaledTimeAndLongFramesAreCapped) {
    Journal j;
    Engine engine;
    engine.AddModule(std::make_unique<PhysicsProbe>(&j));
    engine.Frame(0.1f);
    EXPECT_EQ(j.Count("physics"), 5);
    j.lines.clear();
    engine.Frame(5.0f);  // capped at 1/3 s: 16 steps of 0.02 s
    // A third of a second holds 16.67 steps, and only whole steps run.
    EXPECT_EQ(j.Count("physics"), 16);
    EXPECT_NEAR(Time::UnscaledDeltaTime(), 1.0f / 3, 1e-6f);
    j.lines.clear();
    Time::SetTimeScale(0.5f);
    engine.Frame(0.08f);
    // Half of 0.08 s is 0.04 s, which makes two steps. Even if the 0.013 s left over from the
    // capped frame were added, 0.053 s would still fall short of a third step.
    EXPECT_EQ(j.Count("physics"), 2);
    EXPECT_EQ(Time::FrameCount(), 3);
}

// Both tweens run linearly from 0 to 1 in one second, so each value equals the seconds that tween
// has seen. The first 30 frames reach only the unscaled one; the next 30 bring the scaled one to
// 0.5, which shows that the paused half second is not made up later.
TEST(FrameClockTest, TimeScaleZeroStopsScaledTimeButNotUnscaledTweens) {
    Engine engine;
    auto* host = engine.GetScene().CreateNode("n")->AddComponent<Recording>();
    Journal j;
    engine.AddModule(std::make_unique<PhysicsProbe>(&j));
    float scaled = 0, unscaled = 0;
    bool waited = false;
    Tweens::To([] { return 0.0f; }, [&](float v) { scaled = v; }, 1, 1).SetEase(Ease::Linear);
    Tweens::To([] { return 0.0f; }, [&](float v) { unscaled = v; }, 1, 1)
        .SetEase(Ease::Linear)
        .SetIgnoreTimeScale();
    // The flag is a parameter and not a capture: the lambda object is gone after this statement,
    // while the coroutine resumes later and keeps its own copy of the parameters, here a reference
    // to the local.
    host->StartRoutine([](bool& done) -> Routine {
        co_await WaitSeconds{0.2f};
        done = true;
    }(waited));
    Time::SetTimeScale(0);
    double before = Time::GameTime();
    engine.RunFrames(30);
    EXPECT_EQ(Time::GameTime(), before);
    EXPECT_EQ(scaled, 0.0f);
    EXPECT_FALSE(waited);
    EXPECT_EQ(j.Count("physics"), 0);
    EXPECT_NEAR(unscaled, 0.5f, 0.02f);
    Time::SetTimeScale(1);
    engine.RunFrames(30);
    EXPECT_TRUE(waited);
    EXPECT_NEAR(scaled, 0.5f, 0.02f);
}

TEST(Routines, ZeroSecondWaitLastsUntilTheNextFrameAndConditionsPollOncePerFrame) {
    Engine engine;
    auto* host = engine.GetScene().CreateNode("n")->AddComponent<Recording>();
    std::vector<std::string> steps;
    int polls = 0;
    bool flag = false;
    host->StartRoutine([](std::vector<std::string>& s, int& p, bool& f) -> Routine {
        s.push_back("begin");
        co_await WaitSeconds{0};
        s.push_back("after zero wait");
        co_await WaitUntil{[&] {
            ++p;
            return f;
        }};
        s.push_back("condition met");
    }(steps, polls, flag));
    EXPECT_EQ(steps, (std::vector<std::string>{"begin"}));  // first step runs at once
    engine.RunFrames(1);
    EXPECT_EQ(steps.size(), 2u);
    engine.RunFrames(3);
    flag = true;
    engine.RunFrames(1);
    EXPECT_EQ(steps.back(), "condition met");
    // The condition is polled in the three frames with the flag down and in the one that sees it
    // up, which gives four. A fifth is allowed for a poll in the earlier frame, where the routine
    // reaches the wait.
    EXPECT_GE(polls, 4);
    EXPECT_LE(polls, 5);
}

TEST(Routines, StopByHandleDeactivationOrThrowingStep) {
    Engine engine;
    auto* node = engine.GetScene().CreateNode("Walker");
    auto* host = node->AddComponent<Recording>();
    int ticks = 0;
    auto loop = [](int& t) -> Routine {
        for (;;) {
            co_await NextFrame{};
            ++t;
        }
    };
    RoutineHandle h = host->StartRoutine(loop(ticks));
    engine.RunFrames(2);
    h.Stop();
    engine.RunFrames(2);
    EXPECT_EQ(ticks, 2);
    EXPECT_FALSE(h.Running());

    // Deactivating the node ends its routines for good: activating it again resumes nothing, so
    // the count stays at 2 from the first routine.
    host->StartRoutine(loop(ticks));
    node->SetActive(false);
    node->SetActive(true);
    engine.RunFrames(3);
    EXPECT_EQ(ticks, 2);

    LogCapture log;
    // The first step runs inside StartRoutine, so the wait puts the throw into an engine frame.
    // There the engine must catch it, end the routine and log an error with the exception's text
    // and the node's name.
    RoutineHandle bad = host->StartRoutine([]() -> Routine {
        co_await NextFrame{};
        throw std::runtime_error("step failed");
    }());
    engine.RunFrames(2);
    EXPECT_FALSE(bad.Running());
    EXPECT_EQ(log.Count(LogLevel::Error, "step failed"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "Walker"), 1);
}

TEST(Tweens, SequenceRunsAppendIntervalAndCallbackInOrder) {
    Engine engine;
    std::vector<std::string> events;
    float a = 0;
    auto seq = Tweens::Sequence();
    seq.Append(Tweens::To([] { return 0.0f; }, [&](float v) { a = v; }, 1, 0.5f).OnComplete([&] {
        events.push_back("a done");
    }));
    seq.AppendInterval(0.5f);
    seq.AppendCallback([&] { events.push_back("callback"); });
    seq.OnComplete([&] { events.push_back("sequence done"); });
    EXPECT_TRUE(events.empty());
    // The tween ends at 0.5 s and the interval at 1.0 s. At 0.6 s only the tween is done; at 1.1 s
    // the callback and then the sequence's own completion have run.
    engine.RunSeconds(0.6f);
    EXPECT_EQ(events, (std::vector<std::string>{"a done"}));
    EXPECT_EQ(a, 1.0f);
    engine.RunSeconds(0.5f);
    EXPECT_EQ(events, (std::vector<std::string>{"a done", "callback", "sequence done"}));
}

TEST(Tweens, StartValueIsReadWhenTheTweenStartsAndIntegersStep) {
    Engine engine;
    float value = 10;
    Tween t =
        Tweens::To([&] { return value; }, [&](float v) { value = v; }, 20, 1).SetEase(Ease::Linear);
    value = 15;  // changed before the first update: the tween starts from here
    engine.RunSeconds(0.5f);
    // Halfway from 15 to 20 is 17.5; a start value read at creation would give 15 instead. The
    // tolerance covers a few frames of movement.
    EXPECT_NEAR(value, 17.5f, 0.3f);
    int coins = 0;
    std::vector<int> seen;
    Tweens::ToInt([&] { return coins; },
                  [&](int v) {
                      coins = v;
                      seen.push_back(v);
                  },
                  5, 1);
    engine.RunSeconds(1.1f);
    EXPECT_EQ(coins, 5);
    for (int v : seen) EXPECT_TRUE(v >= 0 && v <= 5);
}

// A plain Kill and the destruction of a linked node both skip OnComplete, while Kill(true) calls
// it at once, without a frame being run.
TEST(Tweens, KillAndLinkEndWithoutCompletion) {
    Engine engine;
    int completed = 0;
    Tween t = Tweens::To([] { return 0.0f; }, [](float) {}, 1, 1).OnComplete([&] { ++completed; });
    engine.RunFrames(2);
    t.Kill();
    EXPECT_FALSE(t.IsActive());
    auto* node = engine.GetScene().CreateNode("linked");
    Tweens::To([] { return 0.0f; }, [](float) {}, 1, 1).SetLink(*node).OnComplete([&] {
        ++completed;
    });
    engine.RunFrames(2);
    Destroy(node);
    // Twice the tween's length, so a tween that had survived its node would have completed by now.
    engine.RunSeconds(2);
    EXPECT_EQ(completed, 0);
    Tween k = Tweens::To([] { return 0.0f; }, [](float) {}, 1, 1).OnComplete([&] { ++completed; });
    k.Kill(true);
    EXPECT_EQ(completed, 1);
}

TEST(Tweens, PathPassesThroughEveryWaypoint) {
    Engine engine;
    auto* node = engine.GetScene().CreateNode("coin");
    std::vector<Vec3> points{{0, 10, 0}, {10, 10, 0}, {10, 0, 0}};
    Tweens::Path(node->GetTransform(), points, 1).SetEase(Ease::Linear);
    // A waypoint can fall between two frames, so the nearest approach to each is kept and compared
    // with a tolerance. Only the last point, where the node comes to rest, is checked closely.
    float closest[3] = {1e9f, 1e9f, 1e9f};
    for (int f = 0; f < 70; ++f) {
        engine.RunFrames(1);
        Vec3 p = node->GetTransform().Position();
        for (int i = 0; i < 3; ++i) closest[i] = std::min(closest[i], (p - points[i]).Length());
    }
    for (float c : closest) EXPECT_LT(c, 0.8f);
    EXPECT_LT((node->GetTransform().Position() - points[2]).Length(), 1e-3f);
}

TEST(RandomSourceTest, SameSeedSameSequenceAndBoundsHold) {
    RandomSource::Seed(99);
    std::vector<int> a;
    for (int i = 0; i < 20; ++i) a.push_back(RandomSource::Range(0, 1000));
    RandomSource::Seed(99);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(RandomSource::Range(0, 1000), a[i]);
    // An empty or reversed range returns its first argument.
    EXPECT_EQ(RandomSource::Range(5, 5), 5);
    EXPECT_EQ(RandomSource::Range(5, 2), 5);
}

}  // namespace
