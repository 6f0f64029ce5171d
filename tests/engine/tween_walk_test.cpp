// The tween walk and tween handles: what a handle of an ended tween may still do, the order
// callbacks run in, tweens made and killed by callbacks during a walk, failing callbacks.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/app/engine.h"
#include "engine/log/log.h"
#include "engine/tween/tween.h"
#include "tests/engine/recording_component.h"

namespace {

// A tween that writes its name into the journal on every update, for ten seconds.
Tween Named(Journal& j, std::string name) {
    // The name is copied into the setter but the journal is held by reference, so it has to
    // outlive each update of the tween.
    return Tweens::To([] { return 0.0f; }, [&j, name](float) { j.Add(name); }, 1, 10);
}

// An ended tween's handle is used while a newer tween runs. The newer one must reach its end on
// time, and the old handle must go on reporting the state in which its tween ended.
TEST(TweenHandles, AnEndedTweensHandleKeepsItsStateAndLeavesLaterTweensAlone) {
    struct Case {
        const char* name;
        // The last argument counts calls of callbacks added through the old handle; none of them
        // may ever run.
        std::function<void(Tween&, SceneNode&, int& stray)> use;
    };
    const std::vector<Case> cases = {
        {"Kill", [](Tween& t, SceneNode&, int&) { t.Kill(); }},
        {"Kill with completion", [](Tween& t, SceneNode&, int&) { t.Kill(true); }},
        {"SetEase", [](Tween& t, SceneNode&, int&) { t.SetEase(Ease::InQuad); }},
        {"SetDelay", [](Tween& t, SceneNode&, int&) { t.SetDelay(0.3f); }},
        {"SetIgnoreTimeScale", [](Tween& t, SceneNode&, int&) { t.SetIgnoreTimeScale(); }},
        {"SetLink to a node then destroyed",
         [](Tween& t, SceneNode& n, int&) {
             // The node goes right after the link is made, so a link that landed on the newer
             // tween could show up as that tween not finishing.
             t.SetLink(n);
             Destroy(&n);
         }},
        {"OnUpdate", [](Tween& t, SceneNode&, int& stray) { t.OnUpdate([&stray] { ++stray; }); }},
        {"OnComplete",
         [](Tween& t, SceneNode&, int& stray) { t.OnComplete([&stray] { ++stray; }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        SceneNode* node = engine.GetScene().CreateNode("n");
        int oldDone = 0;
        Tween old =
            Tweens::To([] { return 0.0f; }, [](float) {}, 1, 0.1f).OnComplete([&] { ++oldDone; });
        engine.RunSeconds(0.2f);  // ended, and gone from the walk
        ASSERT_TRUE(old.IsComplete());
        // Taken before the handle is used, to show later that the call changed nothing and that
        // time no longer counts for this tween.
        float oldElapsed = old.Elapsed();

        float value = 0;
        int done = 0, stray = 0;
        // Made after the old tween has left the walk, so it may take over the old one's place.
        Tween fresh = Tweens::To([] { return 0.0f; }, [&](float v) { value = v; }, 1, 1)
                          .SetEase(Ease::Linear)
                          .OnComplete([&] { ++done; });
        c.use(old, *node, stray);
        engine.RunSeconds(0.5f);
        // A linear tween from 0 to 1 over one second stands at 0.5 after half a second; the
        // tolerance leaves room for rounding to whole frames.
        EXPECT_NEAR(value, 0.5f, 0.02f);
        EXPECT_TRUE(fresh.IsActive());
        // Brings the total to 1.1 s, past the duration of 1, so the value must be exactly the end
        // value.
        engine.RunSeconds(0.6f);
        EXPECT_EQ(value, 1.0f);
        EXPECT_EQ(done, 1);
        EXPECT_TRUE(fresh.IsComplete());

        EXPECT_FALSE(old.IsActive());
        EXPECT_TRUE(old.IsComplete());
        EXPECT_EQ(old.Elapsed(), oldElapsed);
        EXPECT_EQ(old.Duration(), 0.1f);
        // Also holds for "Kill with completion": the tween completed once already and must not run
        // its callback again.
        EXPECT_EQ(oldDone, 1);
        EXPECT_EQ(stray, 0);
        EXPECT_FALSE(old == fresh);
    }
}

// Three tweens write their names in each frame, and one of them acts during the first. The journal
// of that frame and of the next shows when the action takes effect.
TEST(TweenWalk, CallbacksRunInCreationOrderAndWhatTheyMakeOrKillCountsFromTheNextUpdate) {
    using Tweens3 = std::vector<Tween>;
    struct Case {
        const char* name;
        size_t actor;  // whose first update callback acts
        std::function<void(Tweens3&, Journal&)> act;
        // What the journal holds after each frame. When a kills c, c has not had its turn and is
        // missing at once; when b kills a, a has already written and is missing only from the next
        // frame. When b completes c, the "c" still appears, because completing writes the end
        // value through the setter.
        std::vector<std::string> thisFrame, nextFrame;
    };
    std::vector<std::string> aBcAnd200{"a", "b", "c"};  // the next frame of "a makes 200 tweens"
    aBcAnd200.insert(aBcAnd200.end(), 200, "new");
    const std::vector<Case> cases = {
        {"a makes a tween",
         0,
         [](Tweens3&, Journal& j) { Named(j, "new"); },
         {"a", "b", "c"},
         {"a", "b", "c", "new"}},
        {"a makes 200 tweens",
         0,
         [](Tweens3&, Journal& j) {
             // Many tweens made in the middle of a walk, so that the list of tweens may have to
             // grow while it is being gone through.
             for (int i = 0; i < 200; ++i) Named(j, "new");
         },
         {"a", "b", "c"},
         aBcAnd200},
        {"a kills c", 0, [](Tweens3& t, Journal&) { t[2].Kill(); }, {"a", "b"}, {"a", "b"}},
        {"b kills a", 1, [](Tweens3& t, Journal&) { t[0].Kill(); }, {"a", "b", "c"}, {"b", "c"}},
        {"a kills itself",
         0,
         [](Tweens3& t, Journal&) { t[0].Kill(); },
         {"a", "b", "c"},
         {"b", "c"}},
        {"b completes c",
         1,
         [](Tweens3& t, Journal&) { t[2].Kill(true); },
         {"a", "b", "c"},
         {"a", "b"}},
        {"c kills every tween",
         2,
         [](Tweens3&, Journal& j) {
             // The order matters: the tween made after KillAll survives it and is alone in the
             // next frame.
             TweenManager::Instance().KillAll();
             Named(j, "new");
         },
         {"a", "b", "c"},
         {"new"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        Journal j;
        // Made in this order, so indexes 0, 1 and 2 in the cases stand for a, b and c.
        Tweens3 tweens{Named(j, "a"), Named(j, "b"), Named(j, "c")};
        bool acted = false;
        // Acts once only; otherwise "a makes a tween" would add another tween in every frame. The
        // tween's own name is already in the journal when this runs, so a that kills itself is
        // still listed.
        tweens[c.actor].OnUpdate([&] {
            if (acted) return;
            acted = true;
            c.act(tweens, j);
        });
        engine.RunFrames(1);
        EXPECT_EQ(j.lines, c.thisFrame);
        j.lines.clear();
        engine.RunFrames(1);
        EXPECT_EQ(j.lines, c.nextFrame);
    }
}

TEST(TweenWalk, ATweenMadeWhereAnEndedOneWasRunsInTheOrderItWasMade) {
    Engine engine;
    Journal j;
    Tween a = Named(j, "a");
    Tween b = Named(j, "b");
    engine.RunFrames(1);
    a.Kill();
    a = Tween();  // nothing holds the ended tween any more, so its place can be reused
    // This frame lets the walk drop the killed tween before c and d are made.
    engine.RunFrames(1);
    Named(j, "c");
    Named(j, "d");
    j.lines.clear();
    engine.RunFrames(2);
    // Two frames of b, c, d. A new tween that took the place of a must still not run ahead of b,
    // which is older.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"b", "c", "d", "b", "c", "d"}));
}

TEST(TweenWalk, ASequenceCallbackMayAppendToItsOwnSequence) {
    Engine engine;
    std::vector<int> fired;
    TweenSequence seq = Tweens::Sequence();
    seq.AppendInterval(0.1f);
    // The sequence is captured by reference, since the callback appends to the very object that is
    // running it.
    seq.AppendCallback([&] {
        fired.push_back(0);
        // Enough items that the sequence's list has to grow while it is being walked.
        for (int i = 1; i <= 40; ++i) seq.AppendCallback([&fired, i] { fired.push_back(i); });
    });
    // Appended before the engine runs, so it stands ahead of the forty callbacks: 0 fires at 0.1 s
    // and 1 to 40 at 0.2 s, well within the half second.
    seq.AppendInterval(0.1f);
    engine.RunSeconds(0.5f);
    std::vector<int> expected;
    for (int i = 0; i <= 40; ++i) expected.push_back(i);
    // Each number once and in order, so growing the list neither skipped nor repeated an item.
    EXPECT_EQ(fired, expected);
    EXPECT_FALSE(seq.IsActive());
}

// A callback placed after a tween runs in the frame that tween completes, never a
// frame before it, and so does the sequence's own completion; whatever the frame
// times, durations and delays, and also for a tween that ends the sequence late.
TEST(TweenWalk, ASequenceCallbackAfterATweenRunsInTheFrameItCompletes) {
    struct Case {
        float duration, delay, before, frame;  // before: an interval ahead of the tween
    };
    // Frame times mostly do not divide the durations evenly, and rounding differs between adding
    // up a tween's time and a sequence's; a sequence that ran by its own sum alone could be a
    // frame early or late.
    const std::vector<Case> cases = {
        {1.0f, 0, 0, 1 / 60.0f},      {0.3f, 0, 0, 1 / 60.0f},    {0.7f, 0, 0.1f, 1 / 60.0f},
        {2.5f, 0, 0, 0.02f},          {0.6f, 0.2f, 0, 1 / 60.0f}, {1.1f, 0, 0.35f, 1 / 30.0f},
        {0.45f, 0.15f, 0.3f, 0.013f}, {3.0f, 0, 0, 1 / 144.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("duration " + std::to_string(c.duration) + ", delay " +
                     std::to_string(c.delay) + ", interval " + std::to_string(c.before) +
                     ", frame " + std::to_string(c.frame));
        Engine engine;
        // The loop counter is declared out here because the callbacks note it by reference. -1
        // means not run yet.
        int frame = 0, tweenDone = -1, callbackRan = -1, sequenceDone = -1;
        float value = 0;
        Tween t = Tweens::To([] { return 0.0f; }, [&](float v) { value = v; }, 1, c.duration);
        t.SetDelay(c.delay).OnComplete([&] { tweenDone = frame; });
        TweenSequence seq = Tweens::Sequence();
        if (c.before > 0) seq.AppendInterval(c.before);
        // Checking the value inside the callback catches one that runs in the right frame but
        // ahead of the tween's last update.
        seq.Append(t).AppendCallback([&] {
            callbackRan = frame;
            EXPECT_EQ(value, 1) << "the callback ran before the tween reached its end";
        });
        seq.OnComplete([&] { sequenceDone = frame; });
        float total = c.before + c.delay + c.duration;
        // Runs a few frames past the expected end. For 2.5 s at 0.02 s that is 125 frames, and the
        // counter goes from 1 to 128.
        for (frame = 1; frame < int(total / c.frame) + 4; ++frame) engine.RunFrames(1, c.frame);
        // Without this, three callbacks that never ran would all be -1 and the comparisons below
        // would pass.
        ASSERT_GE(tweenDone, 0);
        EXPECT_EQ(callbackRan, tweenDone);
        EXPECT_EQ(sequenceDone, tweenDone);
    }
}

// A failing tween stands between two sound ones. Over three frames the neighbours must run every
// time, while the failing one stops and leaves a single error that names its node.
TEST(TweenWalk, AFailingCallbackStopsOnlyItsTweenAndNamesItsNode) {
    struct Case {
        const char* name;
        std::function<Tween(Journal&)> make;
    };
    auto fail = [] { throw std::runtime_error("tween broke"); };
    // One case for each kind of function a tween calls. The last has a duration of 0, so it
    // completes, and fails, within the frames run below.
    const std::vector<Case> cases = {
        {"getter",
         [fail](Journal& j) {
             return Tweens::To(
                 [fail]() -> float {
                     fail();
                     return 0;
                 },
                 [&j](float) { j.Add("b"); }, 1, 10);
         }},
        {"setter",
         [fail](Journal& j) {
             return Tweens::To([] { return 0.0f; },
                               [&j, fail](float) {
                                   j.Add("b");
                                   fail();
                               },
                               1, 10);
         }},
        {"update callback", [fail](Journal& j) { return Named(j, "b").OnUpdate(fail); }},
        {"completion callback",
         [fail](Journal& j) {
             return Tweens::To([] { return 0.0f; }, [&j](float) { j.Add("b"); }, 1, 0)
                 .OnComplete(fail);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Engine engine;
        SceneNode* node = engine.GetScene().CreateNode("Spinner");
        Journal j;
        Named(j, "a");
        // The link is what ties the tween to "Spinner"; the functions themselves know nothing of
        // the node.
        Tween b = c.make(j).SetLink(*node);
        Named(j, "c");
        engine.RunFrames(3);
        EXPECT_FALSE(b.IsActive());
        EXPECT_EQ(j.Count("a"), 3);
        EXPECT_EQ(j.Count("c"), 3);
        // 0 for the getter, which throws before the setter can write, and 1 for the others, which
        // write before they fail.
        EXPECT_LE(j.Count("b"), 1);
        // One line after three frames, so the failing function was not called again.
        EXPECT_EQ(log.Count(LogLevel::Error, "tween broke"), 1);
        EXPECT_EQ(log.Count(LogLevel::Error, "Spinner"), 1);
    }
}

}  // namespace
