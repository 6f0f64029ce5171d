// An interceptor between the source and the state: what it takes is never applied, and an
// event the state holds back to the next frame is not handed over a second time.
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/input_module.h"
#include "engine/input/input_state.h"

namespace {

struct TakeKeys final : InputInterceptor {
    bool takeKeys = true;
    std::vector<QueuedInput> seen;
    void Intercept(std::vector<QueuedInput>& fresh, const InputState&) override {
        seen.insert(seen.end(), fresh.begin(), fresh.end());
        if (takeKeys) std::erase_if(fresh, [](const QueuedInput& e) { return !e.IsPointer(); });
    }
};

void Frame(InputState& state, TakeKeys& by) {
    state.Intercept(by);
    state.EndFrame(1 / 60.0f);
}

}  // namespace

TEST(InputIntercept, TakenEventsAreNeverAppliedAndHeldBackOnesAreSeenOnce) {
    InputState state;
    TakeKeys by;
    state.BeginFrame();
    state.KeyDown("a");
    state.PointerDown({10, 20});
    state.PointerUp({10, 20});  // a tap in one frame: the release waits for the next
    Frame(state, by);
    EXPECT_FALSE(state.Key("a"));
    EXPECT_TRUE(state.PointerPressed());
    EXPECT_EQ(by.seen.size(), 3u);

    state.BeginFrame();
    Frame(state, by);
    EXPECT_TRUE(state.PointerReleased());
    EXPECT_EQ(by.seen.size(), 3u);  // the held-back release was not handed over again

    by.takeKeys = false;
    state.BeginFrame();
    state.KeyDown("a");
    Frame(state, by);
    EXPECT_TRUE(state.Key("a"));
}
