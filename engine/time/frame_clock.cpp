/*
 * Clamps each frame's real time, scales it into game time and pays that out in whole fixed steps,
 * carrying the remainder over; also keeps the clock that Time reads.
 */
#include "engine/time/frame_clock.h"

#include <algorithm>

int FrameClock::BeginFrame(float realElapsed) {
    if (_held) {
        realElapsed = _stepPending ? StepLength : 0;
        _stepPending = false;
    }
    _unscaledDelta = std::clamp(realElapsed, 0.0f, MaximumDeltaTime);
    _delta = _unscaledDelta * _timeScale;
    _unscaledTime += _unscaledDelta;
    _time += _delta;
    ++_frameCount;
    // At scale 1, a 0.05 s frame on an empty accumulator gives 2 steps and carries about 0.01 s.
    _accumulator += _delta;
    int steps = 0;
    // A tiny tolerance keeps 0.02 s frames from missing a step to rounding.
    while (_accumulator + 1e-9 >= FixedDeltaTime) {
        _accumulator -= FixedDeltaTime;
        ++steps;
    }
    // The tolerance can leave a remainder just below zero.
    if (_accumulator < 0) _accumulator = 0;
    _fixedTime += steps * double(FixedDeltaTime);
    _steps = steps;
    return steps;
}

void FrameClock::SetInFixedStep(bool on) {
    _inFixedStep = on;
}

namespace {
FrameClock gFallbackClock;
FrameClock* gClock = &gFallbackClock;
}  // namespace

namespace Time {
FrameClock& Clock() {
    return *gClock;
}
void SetClock(FrameClock* clock) {
    // Null restores the fallback, so Clock() never dereferences null.
    gClock = clock ? clock : &gFallbackClock;
}
}  // namespace Time
