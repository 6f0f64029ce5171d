// Something over the game that sees every frame's events and is asked what it wants of them
// (the debug overlay): what it wants is never applied, what it keeps never reaches the game,
// and an event the state holds back to the next frame is shown only once.
#include <gtest/gtest.h>

#include <vector>

#include "engine/app/frame_stats.h"
#include "engine/input/input_module.h"
#include "engine/input/input_state.h"

namespace {

struct Wanting final : InputCapture {
    bool pointer = false, keys = true;
    std::vector<InputEvent> seen;
    void See(const std::vector<InputEvent>& fresh, const InputState&) override {
        seen.insert(seen.end(), fresh.begin(), fresh.end());
    }
    bool WantsPointer() const override { return pointer; }
    bool WantsKeyboard() const override { return keys; }
    bool Keeps(const InputEvent& e) const override { return e.key == "f1"; }
};

void Frame(InputState& state, Wanting& by) {
    state.BeginFrame();
    state.Capture(by);
    state.EndFrame(1 / 60.0f);
}

}  // namespace

TEST(InputCapture, WantedEventsAreNeverAppliedAndHeldBackOnesAreSeenOnce) {
    InputState state;
    Wanting by;
    state.KeyDown("a");
    state.PointerDown({10, 20});
    state.PointerUp({10, 20});  // a tap in one frame: the release waits for the next
    state.Scroll(2);
    Frame(state, by);
    EXPECT_FALSE(state.Key("a"));
    EXPECT_TRUE(state.PointerPressed());
    EXPECT_EQ(state.ScrollDelta(), 2);
    EXPECT_EQ(by.seen.size(), 4u);

    Frame(state, by);
    EXPECT_TRUE(state.PointerReleased());
    EXPECT_EQ(by.seen.size(), 4u);  // the held-back release was not shown again

    // Wanting the pointer takes the wheel with it; the keys come back.
    by.keys = false;
    by.pointer = true;
    state.KeyDown("a");
    state.KeyDown("F1");
    state.PointerDown({5, 5});
    state.Scroll(1);
    Frame(state, by);
    EXPECT_TRUE(state.Key("a"));
    EXPECT_FALSE(state.Key("f1"));  // kept by the capture whatever it wants
    EXPECT_FALSE(state.PointerHeld());
    EXPECT_EQ(state.ScrollDelta(), 0);
    EXPECT_EQ(by.seen.size(), 8u);
}

// Events only the overlay reads pass through the queue and change nothing else.
TEST(InputCapture, TypedTextAndTouchesReachTheCaptureAndLeaveTheGameAlone) {
    InputState state;
    Wanting by;
    by.keys = false;
    InputEvent text{InputEventKind::Text, {}, true, "a"};
    InputEvent touch{InputEventKind::TouchDown, {3, 4}};
    touch.finger = 7;
    state.KeyDown("a");
    state.KeyUp("a");  // waits for the next frame; the text of the same name must not
    state.Post(text);
    state.Post(touch);
    Frame(state, by);
    ASSERT_EQ(by.seen.size(), 4u);
    EXPECT_EQ(by.seen[2], text);
    EXPECT_EQ(by.seen[3].finger, 7);
    EXPECT_FALSE(state.PointerHeld());
    Frame(state, by);
    EXPECT_TRUE(state.KeyReleased("a"));
    EXPECT_EQ(by.seen.size(), 4u);
}

// The overlay sees every drawn frame's events: once its lists have grown, a frame of a finger
// on the stick takes nothing from the heap.
TEST(InputCapture, AFrameOfAMovingFingerTakesNoHeapOnceWarm) {
    if (HeapAllocationCount() < 0) GTEST_SKIP() << "this build does not count allocations";
    struct Counting final : InputCapture {
        size_t seen = 0;
        void See(const std::vector<InputEvent>& fresh, const InputState&) override {
            seen += fresh.size();
        }
        bool WantsPointer() const override { return false; }
        bool WantsKeyboard() const override { return false; }
        bool Keeps(const InputEvent&) const override { return false; }
    } by;
    InputState state;
    state.PointerDown({100, 100});
    auto frame = [&](float x) {
        state.PointerMove({x, 100});
        state.BeginFrame();
        state.Capture(by);
        state.EndFrame(1 / 60.0f);
    };
    for (int i = 0; i < 3; ++i) frame(100 + float(i));
    int64_t before = HeapAllocationCount();
    for (int i = 0; i < 60; ++i) frame(110 + float(i));
    EXPECT_EQ(HeapAllocationCount() - before, 0);
    EXPECT_GE(by.seen, 60u);
    EXPECT_TRUE(state.PointerHeld());
}
