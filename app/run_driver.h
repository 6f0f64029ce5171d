// The one driver of every run, in either mode: it chooses the display, opens the graphics,
// builds the engine, registers the component types, loads the scene and runs the frames,
// with the recording or replay and the figures; the mode (app/run_mode.h) brings its own
// parts. Tests and benchmarks drive it in their own process with settings of their own.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/graphics.h"
#include "app/options.h"
#include "app/run_mode.h"
#include "app/run_stats.h"

class AudioBackend;
class Engine;
class InputModule;
class InputSource;
class RunTape;
class ScriptedInput;

// How a run's frames are driven and shown; nothing here knows the mode.
struct RunSettings {
    std::ostream* out = nullptr;  // progress, summary and figures; null: standard output
    // Drawing runs: adds the renderer and window modules after the headless ones.
    std::function<void(Engine&)> addModules;
    // The window's input, for a player at it; null where no one plays at a window.
    std::function<std::unique_ptr<InputSource>()> playerInput;
    bool realTime = false;  // frames take the real elapsed time instead of 1/60 s
    // The sound device; null: the headless backend, which only records.
    std::function<std::unique_ptr<AudioBackend>()> audioBackend;
    // Frames take these seconds in turn instead of 1/60 s (unless in real time).
    std::vector<float> frameTimes;
    bool stats = false;       // the run's figures after the summary (--stats)
    RunTape* tape = nullptr;  // records or replays the run
};

class RunDriver {
public:
    static constexpr float FrameTime = 1.0f / 60.0f;

    RunDriver(RunSettings settings, std::unique_ptr<RunMode> mode);
    virtual ~RunDriver();
    RunDriver(const RunDriver&) = delete;

    // Builds the engine, loads the scene and runs the first frame. False with the reason in
    // `error` when the mode's files, the scene or its parts cannot be had.
    bool Start(std::string* error);
    // One frame. False once the run is over.
    bool Step();
    // The summary, the figures and the exit status (a replay's, when replaying).
    int Finish();
    // Start, Step until over, Finish; a start failure is reported on the error stream and
    // gives status 2.
    int Run();

    // Rebuilds the engine and its scene from the start (the input chain stays); false with the
    // reason when the new one could not start, and the run is then over.
    bool Restart(std::string* error);
    // From now on the player at the window drives, in real time (a script played first).
    void HandToPlayer();
    // Ends the run before its first frame with this exit status (a run that only prints).
    void EndWith(int status) { _endStatus = status; }
    bool EndedEarly() const { return _endStatus.has_value(); }
    // Start succeeded.
    bool Started() const { return _started; }

    Engine& GetEngine() { return *_engine; }
    InputModule& Input() { return *_input; }
    // The input script in the chain, if a script drives.
    ScriptedInput* Script() const;
    RunTape* Tape() const { return _settings.tape; }
    const RunSettings& Settings() const { return _settings; }
    // Frames run since the start, the first not counted (a restart's first is).
    long Frames() const { return _frames; }
    // Unscaled seconds the last frame took.
    float LastFrameTime() const { return _lastFrameTime; }
    bool Over() const;
    // The window was closed (not the run left through the game).
    bool WindowClosed() const;

protected:
    RunMode& Mode() { return *_mode; }

private:
    bool BuildEngine(std::string* error);
    std::ostream& Out() const;
    float NextFrameTime();
    void SetChain(std::unique_ptr<InputSource> chain);

    RunSettings _settings;
    std::unique_ptr<RunMode> _mode;
    // The run's input chain (the mode's source, its recording, the mode's wrapping), kept
    // across engines: each engine polls it through a forwarding source.
    std::unique_ptr<InputSource> _source;
    std::unique_ptr<Engine> _engine;
    InputModule* _input = nullptr;
    std::optional<int> _endStatus;
    bool _started = false;
    long _frames = 0;
    float _lastFrameTime = 0;
    bool _realTime = false;
    RealClock _realClock;
    RunStats _stats;
};

// The executable's run of `mode`: the display the options ask for, the graphics opened, the
// run driven, and the screenshot asked for written at its end. Returns the exit status;
// `windowClosed`, when given, tells whether the run ended with its window closed (or a signal)
// rather than through the game.
int PlayRun(const Options& options, RunTape& tape, std::unique_ptr<RunMode> mode,
            bool* windowClosed = nullptr);
