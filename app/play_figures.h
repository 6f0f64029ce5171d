// Figures of a delivery run that --stats prints beside the engine's: the spread of frame times
// (median, 99th percentile, worst and the frames over four times the median, all after the
// first second, which holds the loading) and how far ahead of the courier the picture shows
// while it rides at speed.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "engine/math/vec.h"

class Engine;

class PlayFigures {
public:
    PlayFigures();
    // After each frame of the run.
    void AfterFrame(Engine& engine);
    // The "stats: ..." lines.
    void Print(std::ostream& out) const;

    // Seconds of travel the picture showed ahead of the courier, one per frame at speed.
    const std::vector<float>& SeenAhead() const { return _seenAhead; }

private:
    std::vector<double> _frameUs;
    std::vector<float> _seenAhead;
    // The courier's recent places and game times: its speed is taken over a few frames, as
    // frames and physics steps do not line up one to one.
    static constexpr int Recent = 8;
    Vec3 _places[Recent];
    double _times[Recent] = {};
    int _seen = 0;
};
