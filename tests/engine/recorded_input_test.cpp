// Recording input: every event a wrapped source posts is kept with its frame and
// time, and posting the kept events again gives the same input state.
#include "engine/input/recorded_input.h"

#include <gtest/gtest.h>

#include "engine/app/engine.h"
#include "engine/input/input_module.h"
#include "engine/input/programmatic_input.h"
#include "tests/engine/fake_stick.h"

namespace {

// Pressed at (300, 300), 40 by 20 pixels to a full deflection.
const StickReach Reach4020{{300, 300}, {40, 20}};

// An engine whose input is a programmatic source inside a recording that keeps every frame.
struct RecordedRun {
    Engine engine;
    std::vector<RecordedFrame> frames;
    ProgrammaticInput* drive = nullptr;
    InputModule& input;

    RecordedRun() : input(Wire()) {}
    InputModule& Wire() {
        auto programmatic = std::make_unique<ProgrammaticInput>();
        drive = programmatic.get();
        return engine.AddModule(std::make_unique<InputModule>(std::make_unique<RecordingInput>(
            std::move(programmatic), [this](const RecordedFrame& f) { frames.push_back(f); })));
    }
};

// Drives a programmatic source through a few frames of varying length.
struct Played {
    std::vector<RecordedFrame> frames;
    std::vector<std::string> seen;  // the state after each frame, as text
};

std::string Describe(const InputState& s) {
    std::string out = s.PointerHeld() ? "down" : "up";
    out += s.PointerPressed() ? "+pressed" : "";
    out += s.PointerReleased() ? "+released" : "";
    out += " at " + std::to_string(s.PointerPosition().x) + "," +
           std::to_string(s.PointerPosition().y);
    out += s.Key("left") ? " left" : "";
    out += " h=" + std::to_string(s.Axis("Horizontal"));
    out += " screen " + std::to_string(s.ScreenSize().x);
    return out;
}

const float Times[] = {1 / 60.f, 0.021f, 0.0125f, 1 / 30.f, 0.3f, 0.01f, 0.017f};

TEST(RecordedInput, KeepsWhatTheSourcePostsAndPlaysItBackToTheSameState) {
    FakeStick stick(Reach4020);
    Played recorded;
    {
        Engine engine;
        auto programmatic = std::make_unique<ProgrammaticInput>();
        ProgrammaticInput* drive = programmatic.get();
        auto& input = engine.AddModule(std::make_unique<InputModule>(
            std::make_unique<RecordingInput>(std::move(programmatic), [&](const RecordedFrame& f) {
                recorded.frames.push_back(f);
            })));
        for (int i = 0; i < 7; ++i) {
            drive->SetPointer(i >= 1 && i <= 3, {float(100 + i * 10), 50});
            drive->SetKey("Left", i >= 2 && i <= 4);
            drive->SetStick(i == 5 ? std::optional<Vec2>({0.5f, -1}) : std::nullopt);
            engine.Frame(Times[i]);
            recorded.seen.push_back(Describe(input.State()));
        }
        // The wrapper is seen through when the app looks for its source.
        EXPECT_EQ(input.SourceAs<ProgrammaticInput>(), drive);
    }
    ASSERT_EQ(recorded.frames.size(), 7u);
    EXPECT_EQ(recorded.frames[0].frame, 1u);
    EXPECT_EQ(recorded.frames[6].frame, 7u);
    EXPECT_EQ(recorded.frames[4].time, 0.3f);
    // The stick is held by a finger: what is kept is the finger's pointer events.
    const std::vector<InputEvent> finger = {{InputEventKind::PointerMove, {300, 300}},
                                            {InputEventKind::PointerDown, {300, 300}},
                                            {InputEventKind::PointerMove, {320, 280}}};
    const std::vector<InputEvent>& fifth = recorded.frames[5].events;
    ASSERT_GE(fifth.size(), finger.size());
    EXPECT_EQ(std::vector<InputEvent>(fifth.end() - std::ptrdiff_t(finger.size()), fifth.end()),
              finger);
    EXPECT_EQ(recorded.frames[6].events.front(),
              InputEvent(InputEventKind::PointerUp, {320, 280}));

    Played replayed;
    {
        Engine engine;
        auto source = std::make_unique<ReplayInput>(recorded.frames);
        ReplayInput* replay = source.get();
        auto& input = engine.AddModule(std::make_unique<InputModule>(std::move(source)));
        for (uint64_t f = 1; f <= replay->FrameCount(); ++f) {
            engine.Frame(replay->TimeOf(f));
            replayed.seen.push_back(Describe(input.State()));
        }
        EXPECT_EQ(replay->Mismatch(), "");
    }
    EXPECT_EQ(replayed.seen, recorded.seen);
}

TEST(RecordedInput, AReplayRunAtOtherFrameTimesReportsTheFirstMismatch) {
    RecordedFrame f1{1, 1 / 60.f, {}, {}}, f2{2, 0.02f, {}, {}};
    Engine engine;
    auto source = std::make_unique<ReplayInput>(std::vector<RecordedFrame>{f1, f2});
    ReplayInput* replay = source.get();
    engine.AddModule(std::make_unique<InputModule>(std::move(source)));
    engine.Frame(1 / 60.f);
    EXPECT_EQ(replay->Mismatch(), "");
    engine.Frame(1 / 60.f);
    EXPECT_NE(replay->Mismatch().find("frame 2 took"), std::string::npos) << replay->Mismatch();
}

// A tap that drops events keeps them from the state, and the recording inside it
// still notes them (a replay posts them into the same tap again).
TEST(RecordedInput, EventsDroppedByAnOuterTapAreStillRecorded) {
    RecordedRun run;
    auto& [engine, frames, drive, input] = run;
    input.State().SetTap([](const InputEvent& e) { return e.kind != InputEventKind::PointerDown; });
    drive->SetPointer(true, {10, 10});
    engine.Frame(1 / 60.f);
    EXPECT_FALSE(input.State().PointerHeld());
    ASSERT_EQ(frames.size(), 1u);
    bool down = false;
    for (auto& e : frames[0].events) down = down || e.kind == InputEventKind::PointerDown;
    EXPECT_TRUE(down);
}

// The overlay open over the game takes the pointer: those events never reach the game, and a
// replay (which has no overlay open) must not be given them either; the keys it left are kept.
TEST(RecordedInput, WhatTheOverlayTookIsNotRecorded) {
    struct Overlay final : InputCapture {
        void See(const std::vector<InputEvent>&, const InputState&) override {}
        bool WantsPointer() const override { return true; }
        bool WantsKeyboard() const override { return false; }
    } overlay;
    RecordedRun run;
    auto& [engine, frames, drive, input] = run;
    input.SetCapture(&overlay);
    drive->SetPointer(true, {10, 10});
    drive->SetKey("Left", true);
    engine.Frame(1 / 60.f);
    input.SetCapture(nullptr);
    drive->SetPointer(false, {10, 10});
    engine.Frame(1 / 60.f);

    EXPECT_FALSE(input.State().PointerHeld());
    ASSERT_EQ(frames.size(), 2u);
    auto kinds = [](const RecordedFrame& f) {
        std::vector<InputEventKind> k;
        for (auto& e : f.events) k.push_back(e.kind);
        return k;
    };
    using K = InputEventKind;
    EXPECT_EQ(kinds(frames[0]), std::vector<K>{K::KeyDown});
    EXPECT_EQ(kinds(frames[1]), std::vector<K>{K::PointerUp});
}

// A window beside a replay: its keys are dropped, its close goes through.
TEST(RecordedInput, AReplaysWindowIsHeardOnlyForItsClose) {
    struct Window final : InputSource {
        bool close = false;
        void Poll(InputState& state) override {
            state.KeyDown("space");
            if (close) state.RequestQuit();
        }
    };
    Engine engine;
    auto window = std::make_unique<Window>();
    Window* w = window.get();
    auto source = std::make_unique<ReplayInput>(std::vector<RecordedFrame>{
        {1, 1 / 60.f, {}, {}}, {2, 1 / 60.f, {}, {}}, {3, 1 / 60.f, {}, {}}});
    ReplayInput* replay = source.get();
    replay->window = std::move(window);
    auto& input = engine.AddModule(std::make_unique<InputModule>(std::move(source)));
    engine.Frame(1 / 60.f);
    EXPECT_FALSE(input.State().Key("space"));
    EXPECT_FALSE(engine.quitRequested);
    w->close = true;
    engine.Frame(1 / 60.f);
    EXPECT_TRUE(engine.quitRequested);
    EXPECT_TRUE(replay->WindowClosed());
}

}  // namespace

// Older recordings kept the stick as deflections; their replay holds the stick with a finger,
// as scripts and the autopilot do now. The bike answered those records one physics step late,
// so a record in a frame that runs a step is held for the next frame; in a frame without
// steps (here a paused one) it is taken at once.
TEST(RecordedInput, AnOlderRecordingsStickRecordsAreHeldByAFingerAsTheBikeAnsweredThem) {
    FakeStick stick(Reach4020);
    InputEvent off{InputEventKind::Stick, {}, false};
    std::vector<RecordedFrame> frames = {{1, 0.02f, {}, {{InputEventKind::Stick, {1, 0}}}},
                                         {2, 0.02f, {}, {{InputEventKind::Stick, {-0.5f, -1}}}},
                                         {3, 0.02f, {}, {}},
                                         {4, 0.02f, {}, {off}},
                                         {5, 0.02f, {}, {}},
                                         {6, 0.02f, {}, {{InputEventKind::Stick, {0, 1}}}}};
    Engine engine;
    auto& input =
        engine.AddModule(std::make_unique<InputModule>(std::make_unique<ReplayInput>(frames)));
    struct Expect {
        bool pressed, held, released;
        Vec2 at;
        float timeScale = 1;
    };
    const Expect expected[] = {{false, false, false, {0, 0}},     {true, true, false, {340, 300}},
                               {false, true, false, {280, 280}},  {false, true, false, {280, 280}},
                               {false, false, true, {280, 280}},  {true, true, false, {300, 320}, 0}};
    for (const Expect& e : expected) {
        Time::SetTimeScale(e.timeScale);
        engine.Frame(0.02f);
        const InputState& s = input.State();
        SCOPED_TRACE("frame " + std::to_string(Time::FrameCount()));
        EXPECT_EQ(s.PointerPressed(), e.pressed);
        EXPECT_EQ(s.PointerHeld(), e.held);
        EXPECT_EQ(s.PointerReleased(), e.released);
        EXPECT_EQ(s.PointerPosition(), e.at);
    }
    Time::SetTimeScale(1);
}
