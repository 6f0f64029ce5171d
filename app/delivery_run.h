// Headless runs of the delivery game: the engine with its headless modules, the
// game scene, the autopilot or a replayed input script, and one progress line on
// the output per game event.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "app/graphics.h"
#include "app/options.h"
#include "app/run_stats.h"

class Autopilot;
class Engine;
class InputModule;
class InputSource;
class ScriptedInput;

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
    bool stats = false;  // the run's figures after the summary (--stats)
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
    // Prints the summary line and returns the exit status: 0 when the levels were won.
    int Finish();
    // Start, Step until over, Finish; a start failure is reported on the error
    // stream and gives status 2.
    int Run();

    Engine& GetEngine();
    InputModule& Input();
    Autopilot* GetAutopilot() { return _autopilot.get(); }
    ScriptedInput* Script();
    const DeliveryTally& Tally() const { return _tally; }
    bool Over() const;

private:
    void WatchGame();
    void Print(const std::string& line);
    void OnLevelStarted();
    void OnCredited();
    void OnTimedOut();
    void OnWon();
    void OnLost();

    DeliveryRunSettings _settings;
    std::unique_ptr<Engine> _engine;
    InputModule* _input = nullptr;
    std::unique_ptr<Autopilot> _autopilot;
    DeliveryTally _tally;
    int _level = 0;              // 1-based number of the level being played
    double _levelStartedAt = 0;  // game time of its start
    int _balance = 0;            // the coin balance as last reported
    long _frames = 0;
    bool _player = false;  // driven by playerInput
    RealClock _realClock;  // real-time runs
    RunStats _stats;
};

// The "delivery" mode of the executable.
int RunDelivery(const Options& options);
