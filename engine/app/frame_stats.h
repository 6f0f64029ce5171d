// What each frame cost, phase by phase, as the engine measures it: the last frame and the
// totals since the engine started. Read by --stats at the end of a run and by debug overlays.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

// A renderer's passes, timed as main-thread CPU time: the light's shadow map, the screen
// cameras' scene, the render-target cameras' map, the image effects, the UI canvases.
struct RenderPasses {
    enum Id { Shadow, Scene, Map, Post, Ui, Count };
    static const char* Name(int pass);
};

// Durations counted in steps of 1 % from 1 us up, for a median that needs no list of them.
class DurationHistogram {
public:
    void Add(double us);
    // The median's step (its geometric middle); 0 when nothing was added.
    double MedianUs() const;
    uint64_t Samples() const { return _samples; }

private:
    static constexpr int Steps = 2048;  // up to about 12 minutes
    std::array<uint32_t, Steps> _counts{};
    uint64_t _samples = 0;
};

struct FrameStats {
    // The frame's phases, in the order they run.
    enum Phase { Input, Physics, Update, Routines, Tweens, LateUpdate, Render, EndOfFrame, Count };
    static const char* PhaseName(int phase);

    // Whether the engine times each phase: --stats and the debug overlay turn it on. Off, only
    // the whole frame is timed (phase times stay 0), which saves several clock reads a frame.
    bool timePhases = false;

    // The last frame.
    double frameUs = 0;
    std::array<double, Count> phaseUs{};
    int drawCalls = -1;  // -1 when nothing was drawn

    // Since the engine started.
    uint64_t frames = 0;
    double totalFrameUs = 0;
    double worstFrameUs = 0;
    std::array<double, Count> totalPhaseUs{};
    uint64_t drawnFrames = 0;
    uint64_t totalDrawCalls = 0;
    int maxDrawCalls = 0;
    // Heap allocations (where the program counts them) and frames at the end of the warm-up,
    // so that steady-state figures leave out the first frames' pools and buffers filling up.
    static constexpr uint64_t WarmUpFrames = 120;
    int64_t allocationsAtWarmUp = -1;
    uint64_t framesAtWarmUp = 0;

    // Set by a renderer: the draw calls of the frame just rendered.
    std::function<int()> drawCallSource;
    // Set by a renderer beside it: the frame's pass times, read when the frame drew.
    std::function<void(std::array<double, RenderPasses::Count>&)> passSource;
    // Over the drawn frames: the passes' microseconds, and the whole frames' wall time.
    std::array<double, RenderPasses::Count> passUs{};
    std::array<double, RenderPasses::Count> totalPassUs{};
    DurationHistogram drawnFrameUs;

    // Heap allocations per frame since the warm-up (or since the start of a shorter run);
    // negative when the program does not count allocations.
    double AllocationsPerFrame() const;
    // Called by the engine at the end of each frame with the phases' times (all 0 unless
    // timed) and the whole frame's.
    void Record(const std::array<double, Count>& phases, double wholeUs);
};

// Heap allocations made so far where the executable links a counting operator new (the tarvo
// executable and the benchmarks do); -1 elsewhere.
int64_t HeapAllocationCount();
