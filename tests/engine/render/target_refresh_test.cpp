// When the map's picture is drawn again: on a change, no sooner than the least interval; without
// one, every idle interval; always at first and after the target was made anew.
#include "engine/render/target_refresh.h"

#include <gtest/gtest.h>

namespace {

TEST(TargetRefresh, DrawsOnChangesAtMostAtItsRateAndOtherwiseAtTheIdleRate) {
    TargetRefresh when;
    when.leastInterval = 0.1;
    when.idleInterval = 0.5;
    struct Step {
        uint64_t signature;
        double now;
        bool due;
    } steps[] = {
        {1, 0.00, true},   // the first picture
        {1, 0.02, false},  // nothing changed
        {2, 0.05, false},  // changed, but sooner than 0.1 s after the last picture
        {2, 0.09, false},
        {2, 0.10, true},   // the change shows once 0.1 s have passed
        {2, 0.30, false},  // unchanged since
        {2, 0.59, false},
        {2, 0.60, true},   // the idle rate
        {3, 0.75, true},   // a change 0.15 s later
        {3, 0.20, true},   // the clock went back: a new run
    };
    for (const Step& s : steps)
        EXPECT_EQ(when.Due(s.signature, s.now), s.due) << s.signature << " at " << s.now;
    when.Forget();
    EXPECT_TRUE(when.Due(3, 0.21));
}

TEST(SignatureMix, RoundsToWholeStepsAndTellsOrderApart) {
    auto mix = [](std::initializer_list<float> values) {
        SignatureMix m;
        for (float v : values) m.AddRounded(v);
        return m.value;
    };
    EXPECT_EQ(mix({0.2f, 5.0f}), mix({0.9f, 5.5f}));  // within the same steps
    EXPECT_NE(mix({0.9f, 5.0f}), mix({1.1f, 5.0f}));  // across a step
    EXPECT_NE(mix({-0.5f}), mix({0.5f}));             // rounded down: -1 and 0
    EXPECT_NE(mix({1, 2}), mix({2, 1}));
}

}  // namespace
