// The easing curves of the tween facility.
#include "engine/tween/ease.h"

#include <cmath>

#include "engine/math/vec.h"

// Clamping first gives the curves their domain: the circular ones would take the root of a
// negative number past 1, and the exponential ones test for exactly 0 and 1. The result itself may
// leave [0, 1], as the Back curves do.
float EaseValue(Ease e, float t) {
    t = Clamp01(t);
    constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1;
    auto outBounce = [](float x) {
        constexpr float n1 = 7.5625f, d1 = 2.75f;
        // As d1 squared equals n1, each parabola reaches exactly 1 at the joints 1/d1, 2/d1 and
        // 2.5/d1, so the pieces meet. Between them the value dips to 0.75, 0.9375 and 0.984375.
        // For x = 0.5 the second piece gives 0.015625 + 0.75 = 0.765625.
        if (x < 1 / d1) return n1 * x * x;
        if (x < 2 / d1) {
            x -= 1.5f / d1;
            return n1 * x * x + 0.75f;
        }
        if (x < 2.5f / d1) {
            x -= 2.25f / d1;
            return n1 * x * x + 0.9375f;
        }
        x -= 2.625f / d1;
        return n1 * x * x + 0.984375f;
    };
    switch (e) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1 - std::cos(t * Pi / 2);
        case Ease::OutSine:
            return std::sin(t * Pi / 2);
        case Ease::InOutSine:
            return -(std::cos(Pi * t) - 1) / 2;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            // The InOut curves join two half-size copies at t = 0.5, the second one mirrored: 0.25
            // gives 0.125 and 0.75 gives 0.875.
            return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1 - std::pow(1 - t, 3.0f);
        case Ease::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
        case Ease::InQuart:
            return t * t * t * t;
        case Ease::OutQuart:
            return 1 - std::pow(1 - t, 4.0f);
        case Ease::InOutQuart:
            return t < 0.5f ? 8 * t * t * t * t : 1 - std::pow(-2 * t + 2, 4.0f) / 2;
        case Ease::InQuint:
            return t * t * t * t * t;
        case Ease::OutQuint:
            return 1 - std::pow(1 - t, 5.0f);
        case Ease::InOutQuint:
            return t < 0.5f ? 16 * t * t * t * t * t : 1 - std::pow(-2 * t + 2, 5.0f) / 2;
        case Ease::InExpo:
            // The power alone would give 2^-10, about 0.001, at t = 0, so the end is pinned to
            // land exactly.
            return t == 0 ? 0 : std::pow(2.0f, 10 * t - 10);
        case Ease::OutExpo:
            return t == 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
        case Ease::InOutExpo:
            if (t == 0 || t == 1) return t;
            return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2
                            : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
        case Ease::InCirc:
            return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc:
            return std::sqrt(1 - (t - 1) * (t - 1));
        case Ease::InOutCirc:
            return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                            : (std::sqrt(1 - std::pow(-2 * t + 2, 2.0f)) + 1) / 2;
        case Ease::InBack:
            // Goes below zero before rising: t = 0.5 gives about -0.088.
            return c3 * t * t * t - c1 * t * t;
        case Ease::OutBack:
            return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
        case Ease::InOutBack:
            return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c2 + 1) * 2 * t - c2)) / 2
                            : (std::pow(2 * t - 2, 2.0f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
        case Ease::InBounce:
            // The same bounce run backwards and upside down: 0.5 gives 1 - 0.765625 = 0.234375.
            return 1 - outBounce(1 - t);
        case Ease::OutBounce:
            return outBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? (1 - outBounce(1 - 2 * t)) / 2 : (1 + outBounce(2 * t - 1)) / 2;
    }
    // Reached only by a value that is no enumerator; it behaves as Linear.
    return t;
}
