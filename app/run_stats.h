// The figures --stats prints at the end of a run: frames, frame and phase times, allocations
// per frame, game seconds per wall second, the scene's nodes, draw calls.
#pragma once

#include <chrono>
#include <iosfwd>

class Engine;

class RunStats {
public:
    // Starts the wall clock of the run.
    void Begin();
    // One "stats: ..." line per figure, from the engine's frame statistics.
    void Print(std::ostream& out, Engine& engine) const;

private:
    std::chrono::steady_clock::time_point _start = std::chrono::steady_clock::now();
    double _gameAtStart = 0;
    bool _begun = false;
};
