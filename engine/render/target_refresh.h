// When a camera's render target (the map's picture) is drawn again. A signature sums up what
// the camera sees, rounded to about a pixel of the target; the picture is drawn when that
// changed, but no sooner than a least interval after the last drawing, and when it did not
// change, still every idle interval (for what a signature leaves out: a picture swapped, a
// text). Between drawings the target keeps showing the last picture.
#pragma once

#include <cmath>
#include <cstdint>

// A running hash (FNV-1a, 64 bits) of whole numbers and of values rounded down to them.
struct SignatureMix {
    uint64_t value = 1469598103934665603ull;

    void Add(uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            value ^= (v >> (i * 8)) & 0xff;
            value *= 1099511628211ull;
        }
    }
    // `v` in steps of 1: 0.2 and 0.9 mix alike, 1.1 differently.
    // Values past what 64 bits hold (or not a number) all mix as one.
    void AddRounded(float v) {
        bool holds = std::fabs(v) < 9e18f;
        Add(holds ? static_cast<uint64_t>(static_cast<int64_t>(std::floor(v))) : ~uint64_t{0});
    }
};

class TargetRefresh {
public:
    double leastInterval = 0;    // seconds between drawings, however much changes
    double idleInterval = 0.25;  // seconds between drawings when nothing changed

    // Whether to draw the picture now, seeing `signature` at `now` (unscaled seconds); a true
    // answer counts as a drawing. The first call is always due, and so is one whose clock
    // went back (a new run).
    bool Due(uint64_t signature, double now) {
        bool due = !_drawn || now < _at ||
                   now - _at >= (signature != _signature ? leastInterval : idleInterval);
        if (due) {
            _drawn = true;
            _signature = signature;
            _at = now;
        }
        return due;
    }
    // The next call is due (the target was made anew).
    void Forget() { _drawn = false; }

private:
    bool _drawn = false;
    uint64_t _signature = 0;
    double _at = 0;
};
