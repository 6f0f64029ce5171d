// What a run records or plays back, chosen from the command line: --record FILE,
// --replay FILE, or a windowed run's own recording in the data directory
// (last.replay, the one before kept as last.1.replay). The run driver hands it
// the run's input source, its frame times and each finished frame.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "app/options.h"
#include "app/replay_session.h"

class InputSource;
class Scene;

class RunTape {
public:
    static constexpr const char* LastRecording = "last.replay";

    RunTape();
    ~RunTape();

    // --replay: reads the file and sets what the recording fixes (mode, scene,
    // levels; no script, autopilot or start level of its own). False with the
    // message when the file is refused.
    bool LoadReplay(const std::string& path, Options& options, std::string* error);
    bool Replaying() const { return _checker != nullptr; }
    const Replay& Loaded() const;  // the recording being replayed

    // Where the run is: the data directory and the seed of the shared random source.
    void SetRun(std::filesystem::path dataDir, uint64_t seed);
    const std::filesystem::path& DataDir() const { return _dataDir; }
    // --record FILE: creates the file (false with the reason in `error`).
    bool Record(const std::string& path, const Options& options, std::string* error);
    // A windowed run records to <data dir>/last.replay unless it records or
    // replays already; a failure only warns, the game goes on.
    void RecordWindowedRun(const Options& options);
    bool Recording() const { return _recorder != nullptr; }
    // Whether the run had the splash's attract mode on (kept in the recording).
    void SetAttract(bool on);
    // Fills in, after the first frame, what the recording's header holds of the run's
    // start that only the run knows then (a town run's grid and starting town).
    void CompleteHeader(std::function<void(Replay&)> complete);

    // The input the run reads: the recording's when replaying (`live`, a
    // window's input, then only closes the window), `live` wrapped when
    // recording, `live` itself otherwise.
    std::unique_ptr<InputSource> Source(std::unique_ptr<InputSource> live);
    // The time the next frame takes: the recorded one when replaying.
    float FrameTime(float live) const;
    // After each frame of the run.
    void AfterFrame(Scene& scene);
    // A replay ran all its frames, or parted from the recording.
    bool ReplayOver() const;
    bool Diverged() const;

    // At the end of the run: the recording is closed; a replay compares the end
    // and prints "replay: diverged at frame F: WHAT" on `out`. Returns the exit
    // status: 3 after a divergence, else `status`.
    int Finish(Scene& scene, int status, std::ostream& out);

private:
    Replay HeaderFor(const Options& options) const;

    std::filesystem::path _dataDir;
    uint64_t _seed = 0;
    bool _attract = false;
    std::unique_ptr<RunRecorder> _recorder;
    std::unique_ptr<ReplayChecker> _checker;
    std::function<void(Replay&)> _completeHeader;
    std::string _mode = "delivery";
};
