// The delivery game's parts of a run: the game scene, the autopilot, an input script or the
// player, the splash's attract demo, ghosts and the trace, and one progress line per game
// event with the summary at the end.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "app/options.h"
#include "app/play_figures.h"
#include "app/progress_report.h"
#include "app/run_mode.h"
#include "engine/input/scripted_input.h"
#include "engine/os/quit_signal.h"

class AttractInput;
class AttractMode;
class Autopilot;
class GameTrace;
class GhostRider;
class ProgrammaticInput;
class RunTape;
class SettingsStore;

struct DeliverySettings {
    std::string scene;                  // the game scene file
    int levels = 1;                     // levels to win
    double maxMinutes = 30;             // game-time limit
    std::optional<int> startLevel;      // level index to store before the game starts
    std::optional<std::string> script;  // input script to replay instead of the autopilot
    int frameLimit = 0;  // frames to run in all, the starting one included; 0: no limit
    std::optional<std::string> trace;  // file for one JSON line per frame
    // On drawing runs: the courier's pixels and uncovered pixels in the frame just drawn.
    std::function<bool(int& pixels, int& visible)> bikePixels;
    bool attract = false;  // the splash left untouched starts the demo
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

class DeliveryMode final : public RunMode {
public:
    // Progress lines go to `out`. `commandLine`, for the executable's runs, decides what the
    // display changes (the attract demo, the frames of a screenshot, the courier's pixels).
    DeliveryMode(DeliverySettings settings, std::ostream& out,
                 const Options* commandLine = nullptr);
    ~DeliveryMode() override;

    void UseDisplay(const DisplayChoice& display, Graphics& graphics,
                    RunSettings& settings) override;
    bool Prepare(std::string* error) override;
    std::unique_ptr<InputSource> MakeInput(const PlayerInput& player) override;
    std::unique_ptr<InputSource> WrapInput(std::unique_ptr<InputSource> chain) override;
    void RegisterComponents() override;
    void Starting() override;
    void BeforeScene(RunDriver& run) override;
    std::string SceneFile() const override { return _settings.scene; }
    bool SceneLoaded(RunDriver& run, std::string* error) override;
    bool FirstFrameDone(RunDriver& run, std::string* error) override;
    void EngineEnding() override;
    bool BeforeFrame(RunDriver& run) override;
    void AfterFrame(RunDriver& run) override;
    bool Over(const RunDriver& run) const override;
    void PrintSummary(RunDriver& run, std::ostream& out) override;
    void PrintFigures(std::ostream& out) override;
    int Status(RunDriver& run) override;

    // Prints the progress lines whose settings changes are saved by now (done after every
    // frame).
    void PrintSaved();
    Autopilot* GetAutopilot() { return _autopilot.get(); }
    GhostRider* Ghost() { return _ghost.get(); }
    const DeliveryTally& Tally() const { return _tally; }

private:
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
    double LevelTime() const;

    DeliverySettings _settings;
    const Options* _commandLine;
    RunDriver* _run = nullptr;  // the run whose engine plays, from its scene's loading on
    bool _prepared = false;
    std::optional<InputScript> _script;
    ProgrammaticInput* _bot = nullptr;  // the autopilot's input, in the chain
    std::unique_ptr<AttractMode> _attract;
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
    bool _player = false;  // the player at the window drives
    PlayFigures _figures;
};

// The delivery game as the command line asks for it.
std::unique_ptr<DeliveryMode> MakeDeliveryMode(const Options& options, const RunTape& tape);
// Starts reading the scene the delivery mode will load (SceneLoader::Prefetch), so that it is
// parsed while the program opens its store; does nothing for other modes and for rides.
void PrefetchDeliveryScene(const Options& options);
