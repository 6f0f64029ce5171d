// --stats: the engine's frame statistics and the run's pace, one "stats:" line each.
#include "app/run_stats.h"

#include <cstdio>
#include <ostream>
#include <string>

#include "engine/app/engine.h"

namespace {
// Gives `v` with `decimals` digits after the point: Fixed(2.346, 2) is "2.35". Text over 63
// characters is cut to fit the buffer.
std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}
}  // namespace

// RunDriver::BuildEngine calls this for each engine, so after a restart the pace is measured from
// the new engine's start.
void RunStats::Begin() {
    _start = std::chrono::steady_clock::now();
    _begun = true;
    if (Engine* engine = Engine::Current()) _gameAtStart = engine->Clock().UnscaledTime();
}

void RunStats::Print(std::ostream& out, Engine& engine) const {
    const FrameStats& s = engine.Stats();
    // With no frames counted the divisor is 1, which keeps the means below from dividing by zero.
    double frames = s.frames > 0 ? double(s.frames) : 1;
    out << "stats: frames " << s.frames << '\n';
    out << "stats: frame us mean " << Fixed(s.totalFrameUs / frames, 2) << " worst "
        << Fixed(s.worstFrameUs, 2) << '\n';
    for (int p = 0; p < FrameStats::Count; ++p)
        out << "stats: phase " << FrameStats::PhaseName(p) << " us mean "
            << Fixed(s.totalPhaseUs[size_t(p)] / frames, 2) << '\n';
    // A negative value means there is no count, and is printed in words instead of as a number.
    double allocations = s.AllocationsPerFrame();
    out << "stats: allocations per frame "
        << (allocations < 0 ? std::string("not counted") : Fixed(allocations, 2)) << '\n';
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - _start).count();
    // Game time is taken relative to Begin, as the wall time is: 600 frames of 1/60 s are 10 game
    // seconds, and run in 2 wall seconds they print 5.0.
    double game = engine.Clock().UnscaledTime() - (_begun ? _gameAtStart : 0);
    out << "stats: game seconds per wall second " << Fixed(wall > 0 ? game / wall : 0, 1) << '\n';
    int all = 0, active = 0;
    engine.GetScene().CountNodes(all, active);
    out << "stats: nodes " << all << " active " << active << '\n';
    // A run that drew nothing leaves out the drawing lines; the means here divide by drawn frames,
    // not by all frames.
    if (s.drawnFrames > 0)
        out << "stats: draw calls per frame mean "
            << Fixed(double(s.totalDrawCalls) / double(s.drawnFrames), 1) << " max "
            << s.maxDrawCalls << '\n';
    if (s.drawnFrames > 0 && s.passSource) {
        for (int p = 0; p < RenderPasses::Count; ++p)
            out << "stats: pass " << RenderPasses::Name(p) << " us mean "
                << Fixed(s.totalPassUs[size_t(p)] / double(s.drawnFrames), 2) << '\n';
        out << "stats: drawn frame us median " << Fixed(s.drawnFrameUs.MedianUs(), 2) << '\n';
    }
    out.flush();
}
