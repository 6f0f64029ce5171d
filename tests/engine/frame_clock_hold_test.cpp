// The clock's debug pause: held frames pass no time at any time scale, a step passes one.
#include <gtest/gtest.h>

#include "engine/time/frame_clock.h"

TEST(FrameClockHold, HeldFramesPassNoTimeAndAStepPassesExactlyOne) {
    FrameClock clock;
    clock.SetTimeScale(2);
    EXPECT_EQ(clock.BeginFrame(0.05f), 5);  // 0.1 s scaled: five physics steps
    clock.SetHeld(true);
    double time = clock.Time(), unscaled = clock.UnscaledTime();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(clock.BeginFrame(0.3f), 0);
    EXPECT_EQ(clock.Time(), time);
    EXPECT_EQ(clock.UnscaledTime(), unscaled);
    EXPECT_EQ(clock.DeltaTime(), 0);

    clock.StepOnce();
    clock.BeginFrame(0.3f);
    EXPECT_FLOAT_EQ(clock.UnscaledDeltaTime(), FrameClock::StepLength);
    EXPECT_FLOAT_EQ(clock.DeltaTime(), 2 * FrameClock::StepLength);
    EXPECT_EQ(clock.BeginFrame(0.3f), 0);  // the step was used up
    EXPECT_EQ(clock.DeltaTime(), 0);

    clock.SetHeld(false);
    clock.BeginFrame(0.1f);
    EXPECT_FLOAT_EQ(clock.UnscaledDeltaTime(), 0.1f);
}
