// Frame statistics: per-phase totals, the worst frame, draw calls and allocations.
#include "engine/app/frame_stats.h"

#include <algorithm>
#include <cmath>

// Gathers the cost of frames into totals, maxima and a histogram. Record takes one finished frame,
// adds up its times, then asks the renderer's callbacks for draw calls and, if the frame drew, for
// pass times. MedianUs and AllocationsPerFrame later derive their figures from that state without
// changing it.
const char* RenderPasses::Name(int pass) {
    static const char* const names[Count] = {"shadow", "scene", "map", "post", "ui"};
    return pass >= 0 && pass < Count ? names[pass] : "?";
}

namespace {
const double StepLog = std::log(1.01);
}

void DurationHistogram::Add(double us) {
    // Steps are logarithmic: 100 us gives 4.605 / 0.00995 = 462.8, so step 462, which MedianUs
    // turns back into about 99.7 us. Times of 1 us or less skip the logarithm, which has no finite
    // value at 0.
    int step = us <= 1 ? 0 : int(std::log(us) / StepLog);
    ++_counts[size_t(std::clamp(step, 0, Steps - 1))];
    ++_samples;
}

double DurationHistogram::MedianUs() const {
    if (_samples == 0) return 0;
    // Rounded up: of 4 samples the 2nd smallest decides, of 5 the 3rd.
    uint64_t seen = 0, half = (_samples + 1) / 2;
    for (int i = 0; i < Steps; ++i) {
        seen += _counts[size_t(i)];
        if (seen >= half) return std::exp((i + 0.5) * StepLog);
    }
    return std::exp((Steps - 0.5) * StepLog);
}

const char* FrameStats::PhaseName(int phase) {
    static const char* const names[Count] = {"input",  "physics",    "update", "routines",
                                             "tweens", "lateupdate", "render", "endofframe"};
    return phase >= 0 && phase < Count ? names[phase] : "?";
}

void FrameStats::Record(const std::array<double, Count>& phases, double wholeUs) {
    phaseUs = phases;
    frameUs = wholeUs;
    for (int i = 0; i < Count; ++i) totalPhaseUs[size_t(i)] += phases[size_t(i)];
    ++frames;
    totalFrameUs += frameUs;
    worstFrameUs = std::max(worstFrameUs, frameUs);
    drawCalls = drawCallSource ? drawCallSource() : -1;
    if (drawCalls >= 0) {
        ++drawnFrames;
        totalDrawCalls += uint64_t(drawCalls);
        maxDrawCalls = std::max(maxDrawCalls, drawCalls);
        drawnFrameUs.Add(wholeUs);
        if (passSource) {
            passSource(passUs);
            for (int i = 0; i < RenderPasses::Count; ++i) totalPassUs[size_t(i)] += passUs[size_t(i)];
        }
    }
    // Frame 1 sets a provisional baseline and frame 120 replaces it, so a run of 50 frames
    // averages over 49.
    if (frames == 1 || frames == WarmUpFrames) {
        allocationsAtWarmUp = HeapAllocationCount();
        framesAtWarmUp = frames;
    }
}

double FrameStats::AllocationsPerFrame() const {
    int64_t now = HeapAllocationCount();
    if (now < 0 || allocationsAtWarmUp < 0) return -1;
    uint64_t counted = frames - framesAtWarmUp;
    if (counted == 0) return 0;
    return double(now - allocationsAtWarmUp) / double(counted);
}
