// The game clock: turns real elapsed time into frame deltas, scaled game time
// and the number of fixed physics steps due. Tests feed it directly.
#pragma once

#include <cstdint>

class FrameClock {
public:
    static constexpr float FixedDeltaTime = 0.02f;       // seconds of scaled time per physics step
    static constexpr float MaximumDeltaTime = 1.0f / 3;  // longest frame the game accepts, seconds

    // Starts a frame that took `realElapsed` seconds; returns the physics steps due.
    int BeginFrame(float realElapsed);

    float DeltaTime() const { return _inFixedStep ? FixedDeltaTime : _delta; }
    float UnscaledDeltaTime() const { return _unscaledDelta; }
    double Time() const { return _time; }                  // scaled seconds since start
    double UnscaledTime() const { return _unscaledTime; }  // seconds since start
    double FixedTime() const { return _fixedTime; }
    uint64_t FrameCount() const { return _frameCount; }
    int StepsThisFrame() const { return _steps; }  // physics steps the frame begun last runs
    float TimeScale() const { return _timeScale; }
    void SetTimeScale(float s) { _timeScale = s < 0 ? 0 : s; }

    // Debug pause: while held, frames pass no time (real elapsed reads 0), whatever the time
    // scale; StepOnce lets the next frame alone take StepLength seconds.
    static constexpr float StepLength = 1.0f / 60;
    void SetHeld(bool held) { _held = held; }
    bool Held() const { return _held; }
    void StepOnce() { _stepPending = true; }

    // The engine marks the physics phase so DeltaTime reads the fixed step there.
    void SetInFixedStep(bool on);

private:
    float _timeScale = 1;
    float _delta = 0;
    float _unscaledDelta = 0;
    double _time = 0;
    double _unscaledTime = 0;
    double _fixedTime = 0;
    double _accumulator = 0;
    uint64_t _frameCount = 0;
    int _steps = 0;
    bool _inFixedStep = false;
    bool _held = false;
    bool _stepPending = false;
};

// Read access to the running engine's clock for game code.
namespace Time {
FrameClock& Clock();
void SetClock(FrameClock* clock);
inline float DeltaTime() {
    return Clock().DeltaTime();
}
inline float UnscaledDeltaTime() {
    return Clock().UnscaledDeltaTime();
}
inline float FixedDeltaTime() {
    return FrameClock::FixedDeltaTime;
}
inline double GameTime() {
    return Clock().Time();
}
inline double UnscaledTime() {
    return Clock().UnscaledTime();
}
inline uint64_t FrameCount() {
    return Clock().FrameCount();
}
inline int StepsThisFrame() {
    return Clock().StepsThisFrame();
}
inline float TimeScale() {
    return Clock().TimeScale();
}
inline void SetTimeScale(float s) {
    Clock().SetTimeScale(s);
}
}  // namespace Time
