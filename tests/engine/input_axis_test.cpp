// The "Horizontal" and "Vertical" axes: ramp, return to rest, reversal through
// zero, opposite keys, raw values.
#include <gtest/gtest.h>

#include <set>

#include "engine/input/input_state.h"
#include "engine/log/log.h"

namespace {

// Keys held for a number of frames.
struct Hold {
    // An empty set stands for a stretch with no keys down, as in the gravity cases.
    std::set<std::string> keys;
    int frames;
};

// One script of key holds and the axis state expected after its last frame. `value` is the
// smoothed reading, compared with a tolerance; `raw` is the unsmoothed one and must match exactly.
struct AxisCase {
    const char* what;
    std::vector<Hold> holds;
    const char* axis;
    float value;
    float raw;
};

constexpr float Dt = 0.1f;  // 3 per second moves 0.3 a frame

// Turns held sets into key edges by comparing each frame with the one before, so a key kept across
// two holds gets no second KeyDown. With {right} for 4 frames and then {right, left} for 1, the
// fifth frame sends only the KeyDown of left. Keys of the last hold are left down, so the caller
// reads the axis as it stands in that frame.
void Drive(InputState& state, const std::vector<Hold>& holds) {
    std::set<std::string> held;
    for (const Hold& h : holds) {
        for (int f = 0; f < h.frames; ++f) {
            state.BeginFrame();
            for (const auto& k : held)
                if (!h.keys.contains(k)) state.KeyUp(k);
            for (const auto& k : h.keys)
                if (!held.contains(k)) state.KeyDown(k);
            held = h.keys;
            state.EndFrame(Dt);
        }
    }
}

TEST(InputAxis, SmoothsTowardsTheKeysLikeADesktopEngine) {
    std::vector<AxisCase> cases = {
        {"ramp, one frame", {{{"right"}, 1}}, "Horizontal", 0.3f, 1},
        {"ramp, three frames", {{{"d"}, 3}}, "Horizontal", 0.9f, 1},
        {"ramp stops at 1", {{{"right"}, 6}}, "Horizontal", 1, 1},
        {"ramp negative", {{{"left"}, 2}}, "Horizontal", -0.6f, -1},
        {"gravity, one frame", {{{"right"}, 4}, {{}, 1}}, "Horizontal", 0.7f, 0},
        {"gravity stops at 0", {{{"right"}, 4}, {{}, 5}}, "Horizontal", 0, 0},
        {"gravity from below", {{{"a"}, 2}, {{}, 1}}, "Horizontal", -0.3f, 0},
        {"reversal snaps through zero", {{{"right"}, 3}, {{"left"}, 1}}, "Horizontal", -0.3f, -1},
        {"reversal, vertical", {{{"s"}, 4}, {{"w"}, 2}}, "Vertical", 0.6f, 1},
        {"opposite keys cancel into gravity",
         {{{"right"}, 4}, {{"right", "left"}, 1}},
         "Horizontal",
         0.7f,
         0},
        {"opposite keys from rest", {{{"up", "down"}, 3}}, "Vertical", 0, 0},
        {"arrow and letter together", {{{"up", "w"}, 1}}, "Vertical", 0.3f, 1},
        {"axes are independent", {{{"right"}, 2}}, "Vertical", 0, 0},
    };
    // Each case starts from a fresh state, because the smoothed value depends on the frames before
    // it. Four frames of right go 0.3, 0.6, 0.9, 1, and one frame of rest gives 0.7. In the
    // reversal, 0.9 is dropped to zero before the step, giving -0.3 and not 0.6.
    for (const AxisCase& c : cases) {
        SCOPED_TRACE(c.what);
        InputState state;
        Drive(state, c.holds);
        EXPECT_NEAR(state.Axis(c.axis), c.value, 1e-5);
        EXPECT_EQ(state.AxisRaw(c.axis), c.raw);
    }
}

TEST(InputAxis, AnUnknownAxisReadsZeroAndIsReportedOnce) {
    InputState state;
    LogCapture log;
    EXPECT_EQ(state.Axis("Horzontal"), 0);
    EXPECT_EQ(state.AxisRaw("Horzontal"), 0);
    // Both reads above miss the same name, yet a single error is logged.
    EXPECT_EQ(log.Count(LogLevel::Error, "unknown axis 'Horzontal'"), 1);
}

}  // namespace
