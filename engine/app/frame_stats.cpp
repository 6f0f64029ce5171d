// Frame statistics: per-phase totals, the worst frame, draw calls and allocations.
#include "engine/app/frame_stats.h"

#include <algorithm>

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
    // Without a source the count is -1, and the frame then stays out of the draw totals, so
    // averages over drawnFrames are not diluted.
    drawCalls = drawCallSource ? drawCallSource() : -1;
    if (drawCalls >= 0) {
        ++drawnFrames;
        totalDrawCalls += uint64_t(drawCalls);
        maxDrawCalls = std::max(maxDrawCalls, drawCalls);
    }
    // The baseline is set at frame 1 and moved once at frame 120, so a 50-frame run measures from
    // frame 1 and a 300-frame run from frame 120.
    if (frames == 1 || frames == WarmUpFrames) {
        allocationsAtWarmUp = HeapAllocationCount();
        framesAtWarmUp = frames;
    }
}

double FrameStats::AllocationsPerFrame() const {
    int64_t now = HeapAllocationCount();
    if (now < 0 || allocationsAtWarmUp < 0) return -1;
    // After 300 frames this is 180; 900 allocations since the baseline then give 5 per frame. On
    // the baseline frame itself it is 0, which must not reach the division.
    uint64_t counted = frames - framesAtWarmUp;
    if (counted == 0) return 0;
    return double(now - allocationsAtWarmUp) / double(counted);
}
