// Runs of the delivery game, headless or drawn: the engine with its modules (the
// drawing ones added for a window or offscreen), the game scene, the player, the
// autopilot or a replayed input script, and one progress line per game event.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/graphics.h"
#include "app/options.h"
#include "app/play_figures.h"
#include "app/progress_report.h"
#include "app/run_stats.h"
#include "engine/os/quit_signal.h"

class AttractInput;
class GhostRider;
class AttractMode;
class Autopilot;
class GameTrace;
class Engine;
class ProgrammaticInput;
class RunTape;
class InputModule;
class InputSource;
class ScriptedInput;
class SettingsStore;

class AudioBackend;

struct DeliveryRunSettings {
    std::string scene;                  // the game scene file
    int levels = 1;                     // levels to win
    double maxMinutes = 30;             // game-time limit
    std::optional<int> startLevel;      // level index to store before the game starts
    std::optional<std::string> script;  // input script to replay instead of the autopilot
    std::ostream* out = nullptr;        // progress lines; null: standard output
    // Drawing runs: adds the renderer and window modules after the headless ones.
    std::function<void(Engine&)> addModules;
    // A player at the window instead of the autopilot (no script given); the run then lasts
    // until the window closes.
    std::function<std::unique_ptr<InputSource>()> playerInput;
    bool realTime = false;  // frames take the real elapsed time instead of 1/60 s
    // The sound device; null: the headless backend, which only records.
    std::function<std::unique_ptr<AudioBackend>()> audioBackend;
    int frameLimit = 0;  // frames to run in all, the starting one included; 0: no limit
    std::optional<std::string> trace;  // file for one JSON line per frame
    // On drawing runs: the courier's pixels and uncovered pixels in the frame just drawn.
    std::function<bool(int& pixels, int& visible)> bikePixels;
    bool stats = false;  // the run's figures after the summary (--stats)
    // Headless frames take these seconds in turn instead of 1/60 s.
    std::vector<float> frameTimes;
    RunTape* tape = nullptr;  // records or replays the run
    bool attract = false;     // the splash left untouched starts the demo
    // A ride that began in the town builder: Escape ends the run, back to the builder (the
    // pause panel's Quit does too, as it ends any run).
    bool backToBuilder = false;
    // Ghosts of best runs: the folder and the city's name among them; an empty folder keeps
    // and shows none (replays, other scenes).
    std::filesystem::path ghostDir;
    std::string ghostCity;
};

// What the run has seen so far.
struct DeliveryTally {
    int won = 0;
    int lost = 0;
    int delivered = 0;
    int timedOut = 0;
};

class DeliveryRun {
public:
    explicit DeliveryRun(DeliveryRunSettings settings);
    ~DeliveryRun();
    DeliveryRun(const DeliveryRun&) = delete;

    // Builds the engine, loads the scene and runs the first frame, in which the
    // game starts. False with the reason in `error` when the scene or the script
    // cannot be loaded.
    bool Start(std::string* error);
    // One frame of 1/60 s: the driver decides, the engine runs. False once the run
    // is over (enough levels won, the time limit, or the script finished).
    bool Step();
    // Prints the progress lines whose settings changes are saved by now (Step does
    // after every frame).
    void PrintSaved();
    // Prints the summary line and returns the exit status: 0 when the levels were won.
    int Finish();
    // Start, Step until over, Finish; a start failure is reported on the error
    // stream and gives status 2.
    int Run();

    Engine& GetEngine();
    InputModule& Input();
    Autopilot* GetAutopilot() { return _autopilot.get(); }
    ScriptedInput* Script();
    GhostRider* Ghost() { return _ghost.get(); }
    const DeliveryTally& Tally() const { return _tally; }
    bool Over() const;
    // The window was closed (not the run left through Escape or Quit).
    bool WindowClosed() const;

private:
    // The engine, its scene and its first frame; again after an attract demo.
    bool BuildEngine(std::string* error);
    void Restart();
    bool Demo() const;
    void WatchGame();
    // Every line of the run goes through the report; progress waits for the file.
    void Print(const std::string& line);
    // The summary and the status the run would end with now, kept by the report.
    void KeepSummary();
    void PrintOrderLine(const char* what, int coins, int balance);
    void OnLevelStarted();
    void OnCredited();
    void OnTimedOut();
    void OnWon();
    void OnLost();

    DeliveryRunSettings _settings;
    std::unique_ptr<Engine> _engine;
    InputModule* _input = nullptr;
    // The run's input chain (a recording, the attract mode), kept across engines.
    std::unique_ptr<InputSource> _source;
    ProgrammaticInput* _bot = nullptr;  // the autopilot's input, in the chain
    AttractInput* _attractInput = nullptr;
    std::unique_ptr<AttractMode> _attract;
    float _lastFrameTime = 0;
    std::unique_ptr<Autopilot> _autopilot;
    std::unique_ptr<GhostRider> _ghost;
    std::unique_ptr<std::ofstream> _traceFile;
    std::unique_ptr<GameTrace> _trace;
    DeliveryTally _tally;
    int _level = 0;              // 1-based number of the level being played
    double _levelStartedAt = 0;  // game time of its start
    int _balance = 0;            // the coin balance as last reported
    std::string _orderLine;      // reused by every order line
    std::string _printLine;      // reused by every line printed
    ProgressReport _report;
    SettingsStore* _store = nullptr;  // the player's settings, for an ending by signal
    QuitSignal::Fallback _previousFallback;
    long _frames = 0;
    bool _player = false;  // driven by playerInput
    RealClock _realClock;  // real-time runs
    RunStats _stats;
    PlayFigures _figures;
};

// The "delivery" mode of the executable. `windowClosed`, when given, tells whether the run
// ended with its window closed (or a signal) rather than through the game.
int RunDelivery(const Options& options, RunTape& tape, bool* windowClosed = nullptr);
// Starts reading the scene RunDelivery will load (SceneLoader::Prefetch), so that it is parsed
// while the program opens its store; does nothing for other modes and for rides.
void PrefetchDeliveryScene(const Options& options);
