// The delivery game's parts of a run: its input, its watchers of the game and its report.
#include "app/delivery_mode.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iostream>

#include "app/attract_mode.h"
#include "app/autopilot.h"
#include "app/engine_assembly.h"
#include "app/ghost_rider.h"
#include "app/graphics.h"
#include "app/ride_setup.h"
#include "app/run_driver.h"
#include "app/run_tape.h"
#include "core/events/event_mgr.h"
#include "engine/app/engine.h"
#include "engine/crypto/md5.h"
#include "engine/input/input_module.h"
#include "engine/input/programmatic_input.h"
#include "engine/io/data_path.h"
#include "engine/log/log.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_node.h"
#include "engine/settings/data_dir.h"
#include "engine/settings/settings_store.h"
#include "logic/game_config_mgr.h"
#include "logic/game_root.h"
#include "logic/level_mgr.h"
#include "logic/logic_components.h"
#include "logic/player.h"
#include "logic/street_map.h"
#include "ui/game_trace.h"
#include "ui/presentation_components.h"
#include "ui/tarvo_ui_controller.h"

namespace {

// Appends `v` in decimal, as std::to_string writes it, without a string of its own.
void AppendInt(std::string& out, long long v) {
    // The longest long long, -9223372036854775808, takes 20 characters, so the buffer cannot run
    // out and the error code of to_chars is not looked at.
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    out.append(digits, end);
}

// The street graph of the scene, when it has one.
std::optional<RoadGraph> FindRoadGraph(Scene& scene) {
    StreetMap* map = scene.FindComponent<StreetMap>();
    // A street map without nodes counts as none, so callers test only the optional and never pass
    // on an empty graph.
    if (!map || map->nodes.empty()) return std::nullopt;
    return RoadGraph{map->nodes, map->edges};
}

// One decimal place: 83.46 becomes "83.5". snprintf cuts whatever would not fit the buffer.
std::string Seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", s);
    return buf;
}

// Reads the balance from the store on each call, 0 when the key is not there. It needs a main
// store, which is why KeepSummary checks HasMain first.
int Coins() {
    return SettingsStore::Main().GetInt(TarvoUIController::COIN_KEY, 0);
}

}  // namespace

// The command line is kept as a pointer, so the options must live until UseDisplay has read them.
// An empty ghost folder leaves _ghost null, and every use of it tests for that.
DeliveryMode::DeliveryMode(DeliverySettings settings, std::ostream& out, const Options* commandLine)
    : _settings(std::move(settings)), _commandLine(commandLine), _report(out) {
    _orderLine.reserve(128);  // the longest order line with two 11-digit numbers fits
    _printLine.reserve(160);
    if (!_settings.ghostDir.empty())
        _ghost = std::make_unique<GhostRider>(_settings.ghostDir, _settings.ghostCity);
}

DeliveryMode::~DeliveryMode() {
    // The fallback set in Starting captures this object, so the previous one is put back before
    // the members go. _store is set only when that replacement happened.
    if (_store) QuitSignal::SetFallback(std::move(_previousFallback));
    _trace.reset();
    _ghost.reset();
    _autopilot.reset();
    _attract.reset();
}

void DeliveryMode::UseDisplay(const DisplayChoice& display, Graphics& graphics,
                              RunSettings& settings) {
    // Without a command line, as in a run inside the caller's process, the settings given to the
    // constructor stand as they are.
    if (!_commandLine) return;
    const Options& options = *_commandLine;
    RunTape& tape = *settings.tape;
    // A script or the autopilot drives the game in a window as well.
    if (options.autopilot || options.input) settings.playerInput = nullptr;
    // A replay takes the choice stored in its tape, so that the demo can start just as it did in
    // the recorded run. Otherwise a real-time or scripted run has the demo, unless the autopilot
    // plays or a screenshot is taken.
    _settings.attract = tape.Replaying() ? tape.Loaded().attract
                                         : (display.realTime || options.input) &&
                                               !options.autopilot && !options.screenshot;
    tape.SetAttract(_settings.attract);
    // The attract choice above comes before this return because a scripted run without drawing
    // needs it too.
    if (!display.draw) return;
    // A frame limit of 0 means no limit, so a request for 0 frames is raised to 1; otherwise the
    // screenshot run would not end by its frame count.
    if (options.screenshot) _settings.frameLimit = std::max(options.frames, 1);
    // Runs that draw every frame count the courier's pixels for the trace.
    if (options.trace && !options.screenshot) {
        // The player is looked up at each call rather than captured, as there may be none yet and
        // a reloaded scene brings another.
        graphics.CountPixelsOf([]() -> SceneNode* {
            return Logic::Player::Ins ? &Logic::Player::Ins->Node() : nullptr;
        });
        // Holds the graphics by reference, so they must outlive the trace that calls this.
        _settings.bikePixels = [&graphics](int& pixels, int& visible) {
            return graphics.TakeCountedPixels(pixels, visible);
        };
    }
}

// Loads what can fail before the run begins. Once it has succeeded, later calls do nothing: they
// neither reload the script that MakeInput moves out nor truncate a trace already being written. A
// failed call leaves _prepared false and can be repeated.
bool DeliveryMode::Prepare(std::string* error) {
    if (_prepared) return true;
    if (_settings.script) {
        _script = LoadInputScript(*_settings.script, error);
        if (!_script) return false;
    }
    if (_settings.trace) {
        _traceFile = std::make_unique<std::ofstream>(*_settings.trace, std::ios::trunc);
        if (!*_traceFile) {
            if (error) *error = "trace: " + *_settings.trace + ": cannot open the file for writing";
            return false;
        }
    }
    _prepared = true;
    return true;
}

// A script comes before the player, and the autopilot's input is the last resort. Only that last
// case sets _bot, which is what makes SceneLoaded build an autopilot. _player lifts the win and
// time limits in Over and makes the exit status 0.
std::unique_ptr<InputSource> DeliveryMode::MakeInput(const PlayerInput& player) {
    if (_script) return std::make_unique<ScriptedInput>(std::move(*_script));
    if (player) {
        _player = true;
        return player();
    }
    auto bot = std::make_unique<ProgrammaticInput>();
    // A plain pointer into an object the caller will own: it is valid only as long as the input
    // chain lives.
    _bot = bot.get();
    return bot;
}

// The returned wrapper takes over the chain, while _attract keeps a reference to the wrapper. The
// caller must therefore keep the wrapper alive while _attract is in use.
std::unique_ptr<InputSource> DeliveryMode::WrapInput(std::unique_ptr<InputSource> chain) {
    if (!_settings.attract) return chain;
    auto attract = std::make_unique<AttractInput>(std::move(chain));
    _attract = std::make_unique<AttractMode>(*attract);
    return attract;
}

void DeliveryMode::RegisterComponents() {
    RegisterLogicComponents();
    RegisterPresentationComponents();
}

void DeliveryMode::Starting() {
    // A signal while the scene loads (or a frame takes seconds) ends the run from the
    // watcher thread, with the settings saved and the summary printed.
    if (!SettingsStore::HasMain()) return;
    _store = &SettingsStore::Main();
    // Kept before the fallback is installed, so that a signal arriving at once already finds a
    // summary and a status.
    KeepSummary();
    _previousFallback = QuitSignal::SetFallback([this] { return _report.EndFromSignal(_store); });
}

void DeliveryMode::BeforeScene(RunDriver& run) {
    // OnLevelStarted and LevelTime read the engine's clock through this pointer, so it is set
    // before the scene can raise any event.
    _run = &run;
    if (_settings.startLevel) SettingsStore::Main().SetInt("CurLevelIndex", *_settings.startLevel);
}

// Both the click resolver and the autopilot hold references to this scene, so they are tied to it
// here, once it is loaded. Without a street map the autopilot gets no graph.
bool DeliveryMode::SceneLoaded(RunDriver& run, std::string*) {
    Scene& scene = run.GetEngine().GetScene();
    if (ScriptedInput* script = run.Script()) ConnectClicks(*script, scene);
    if (_bot) _autopilot = std::make_unique<Autopilot>(scene, *_bot, FindRoadGraph(scene));
    return true;
}

// Runs after the first frame because it relies on the game's own objects being there: WatchGame
// hooks the UI controller only if it exists, and a scene without a GameRoot is refused.
bool DeliveryMode::FirstFrameDone(RunDriver&, std::string* error) {
    if (!GameRoot::Ins) {
        if (error) *error = "the scene " + _settings.scene + " has no GameRoot";
        return false;
    }
    WatchGame();
    if (_traceFile) {
        _trace = std::make_unique<GameTrace>(*_traceFile);
        _trace->bikePixels = _settings.bikePixels;
        _trace->Watch();
    }
    // The starting point for the first gain: with 120 coins here and 150 at the first credit, the
    // line says +30.
    _balance = Coins();
    return true;
}

void DeliveryMode::EngineEnding() {
    // The autopilot refers to the engine's scene and to an input in its chain, so it goes before
    // they do.
    _autopilot.reset();
}

// While this holds, events are not counted in the tally, and their lines are marked and not tied
// to the saving of progress.
bool DeliveryMode::Demo() const {
    return _attract && _attract->DemoPlaying();
}

// Game time since the last start or restart of a level, not wall time. It needs _run, set in
// BeforeScene.
double DeliveryMode::LevelTime() const {
    return _run->GetEngine().Clock().Time() - _levelStartedAt;
}

void DeliveryMode::WatchGame() {
    using Core::ELevelLife;
    using Core::EOrder;
    auto& bus = Core::EventMgr::Ins();
    // Wraps a function without parameters as a bus handler, dropping the event's arguments; the
    // handlers here read what they need from the game's state.
    auto on = [](auto fn) { return Core::EventHandler([fn](const Core::EventArgs&) { fn(); }); };
    for (auto id :
         {ELevelLife::OnLevelStart, ELevelLife::OnLevelRestart, ELevelLife::OnStartNextLevel})
        bus.RegHandler(id, on([this] { OnLevelStarted(); }));
    bus.RegHandler(EOrder::OnOrderSongDa, on([this] {
                       // Adds 1 in the player's game and 0 in a demo. No line is printed here, so
                       // the summary is renewed by hand; elsewhere Print does it.
                       _tally.delivered += !Demo();
                       KeepSummary();
                   }));
    // The judge runs right after each delayed credit: the next order or the win.
    bus.RegHandler(EOrder::OnStartNextOrder, on([this] { OnCredited(); }));
    bus.RegHandler(EOrder::OnOrderTimeOut, on([this] { OnTimedOut(); }));
    bus.RegHandler(ELevelLife::OnLevelWin, on([this] { OnWon(); }));
    bus.RegHandler(ELevelLife::OnLevelFail, on([this] { OnLost(); }));
    // A delivery made just before a loss or a retry is still paid, without judging.
    if (TarvoUIController::Ins)
        TarvoUIController::Ins->onCreditAfterAttempt = [this] {
            // Moving _balance forward here keeps these coins out of the gain reported by the next
            // event.
            int balance = Coins();
            int gained = balance - _balance;
            _balance = balance;
            PrintOrderLine("order credited after the attempt ended: +", gained, balance);
        };
}

void DeliveryMode::Print(const std::string& line) {
    // What the demo does is told apart from the player's game, and is no progress of theirs.
    bool demo = Demo();
    // `line` must not be _printLine itself, which is overwritten here. KeepSummary reuses the same
    // buffer, so it comes after the report has been given the line.
    _printLine.assign(demo ? "attract: " : "");
    _printLine += line;
    // Given no store, the report has no save to hold the line back for.
    _report.Line(_printLine, demo || !SettingsStore::HasMain() ? nullptr : &SettingsStore::Main());
    KeepSummary();
}

void DeliveryMode::KeepSummary() {
    if (!SettingsStore::HasMain()) return;
    _printLine.assign("summary: won ");
    AppendInt(_printLine, _tally.won);
    _printLine += ", lost ";
    AppendInt(_printLine, _tally.lost);
    _printLine += ", delivered ";
    AppendInt(_printLine, _tally.delivered);
    _printLine += ", timed out ";
    AppendInt(_printLine, _tally.timedOut);
    _printLine += ", balance ";
    AppendInt(_printLine, Coins());
    // The same rule as in Status: with 2 levels to win and 1 won, an ending now gives 1, unless
    // the player drives.
    _report.SetSummary(_printLine, _player || _tally.won >= _settings.levels ? 0 : 1);
}

void DeliveryMode::OnLevelStarted() {
    // The index counts from 0 and the printed level from 1, so index 0 prints "level 1 started".
    _level = Logic::GameConfigMgr::Ins().CurLevelIndex() + 1;
    _levelStartedAt = _run->GetEngine().Clock().Time();
    Print("level " + std::to_string(_level) + " started");
    if (_ghost && !Demo()) _ghost->LevelStarted(_run->GetEngine().GetScene(), _level);
}

void DeliveryMode::OnCredited() {
    // The gain is the difference from the last reported balance, not an amount carried by the
    // event, so every change of the balance that is reported must also update _balance.
    int balance = Coins();
    int gained = balance - _balance;
    _balance = balance;
    PrintOrderLine("order delivered: +", gained, balance);
    if (_ghost && !Demo()) _ghost->Delivered(LevelTime());
}

// "<what><coins>, balance <balance>, level total <total>", built in a buffer kept for these
// lines: orders come and go every few seconds of a run.
void DeliveryMode::PrintOrderLine(const char* what, int coins, int balance) {
    // With 30 coins gained, a balance of 150 and a level total of 90, the line ends in "+30,
    // balance 150, level total 90".
    _orderLine.assign(what);
    AppendInt(_orderLine, coins);
    _orderLine += ", balance ";
    AppendInt(_orderLine, balance);
    _orderLine += ", level total ";
    AppendInt(_orderLine, Logic::LevelMgr::Ins().CurLevelCoinTotal);
    Print(_orderLine);
}

void DeliveryMode::OnTimedOut() {
    _tally.timedOut += !Demo();
    int balance = Coins();
    // Subtracted the other way round from a credit, as the minus sign is in the text: 150 falling
    // to 140 prints "-10".
    int lostCoins = _balance - balance;
    _balance = balance;
    PrintOrderLine("order timed out: -", lostCoins, balance);
}

void DeliveryMode::OnWon() {
    // A win is judged right after a credit, like the next order.
    OnCredited();
    // Counted before Print below, so that the summary renewed there already includes this win.
    _tally.won += !Demo();
    if (_ghost && !Demo()) _ghost->Won(LevelTime());
    Print("level " + std::to_string(_level) + " won after " + Seconds(LevelTime()) + " s");
}

void DeliveryMode::OnLost() {
    // Counted before Print for the same reason as a win.
    _tally.lost += !Demo();
    if (_ghost) _ghost->Lost();
    Print("level " + std::to_string(_level) + " lost");
}

bool DeliveryMode::Over(const RunDriver& run) const {
    // The frame about to run counts along with the starting one: a limit of 1 is reached while
    // Frames() is still 0. It is tested first, so it holds for the player's runs as well.
    if (_settings.frameLimit > 0 && run.Frames() + 1 >= _settings.frameLimit) return true;
    if (_player) return false;
    if (_tally.won >= _settings.levels) return true;
    // Game time from the frame count, not from a clock, so the limit falls on the same frame
    // however fast the machine is.
    if (double(run.Frames()) * RunDriver::FrameTime >= _settings.maxMinutes * 60) return true;
    if (!_autopilot) {
        auto* script = run.Script();
        if (script && script->Finished()) return true;
    }
    return false;
}

bool DeliveryMode::BeforeFrame(RunDriver& run) {
    Engine& engine = run.GetEngine();
    if (_attract) {
        switch (_attract->BeforeFrame(run.LastFrameTime())) {
            case AttractMode::Action::StartDemo:
                // Printed before the demo starts, and its counterpart after the demo ends, because
                // Print adds its own "attract: " while one plays.
                Print("attract: demo started");
                _attract->StartDemo(engine.GetScene(), FindRoadGraph(engine.GetScene()));
                break;
            case AttractMode::Action::EndDemo: {
                // Back to the splash as it was: the scene is loaded anew.
                _attract->EndDemo();
                Print("attract: back to the splash");
                std::string error;
                if (!run.Restart(&error)) Log::Error("attract: " + error);
                // Leaves at once: the restart may have replaced the engine and scene that the
                // lines below would use.
                return false;
            }
            case AttractMode::Action::None:
                break;
        }
        _attract->Think();
    }
    if (_autopilot) _autopilot->Think();
    if (_settings.backToBuilder && run.Input().State().KeyPressed("escape")) {
        Log::Info("ride: back to the builder");
        engine.quitRequested = true;
        return false;
    }
    return true;
}

void DeliveryMode::AfterFrame(RunDriver& run) {
    Engine& engine = run.GetEngine();
    if (_ghost && !Demo()) _ghost->AfterFrame(engine.GetScene(), LevelTime());
    if (_trace) _trace->Write(engine, run.Frames());
    if (run.Settings().stats) _figures.AfterFrame(engine);
    // Tried after every frame, as a save can finish during any of them and release the lines
    // waiting for it.
    PrintSaved();
}

void DeliveryMode::PrintSaved() {
    _report.PrintSaved();
}

void DeliveryMode::PrintSummary(RunDriver&, std::ostream&) {
    // A demo still playing gives the real settings back before the end is told.
    if (Demo()) _attract->EndDemo();
    // The lines still waiting for the file come first, in their order.
    _report.PrintAll();
    Print("summary: won " + std::to_string(_tally.won) + ", lost " + std::to_string(_tally.lost) +
          ", delivered " + std::to_string(_tally.delivered) + ", timed out " +
          std::to_string(_tally.timedOut) + ", balance " + std::to_string(Coins()));
    // The summary goes through the same queue as the progress lines, so it needs a second emptying
    // to be printed before the run ends.
    _report.PrintAll();
}

void DeliveryMode::PrintFigures(std::ostream& out) {
    _figures.Print(out);
}

// Script errors are logged but do not change the status, which depends only on who drives and on
// the levels won.
int DeliveryMode::Status(RunDriver& run) {
    if (auto* script = run.Script())
        for (const auto& e : script->Errors()) Log::Error(e);
    if (_traceFile) _traceFile->flush();
    return _player || _tally.won >= _settings.levels ? 0 : 1;
}

namespace {
std::string DeliveryScene(const Options& options) {
    return options.scene ? *options.scene : DataPath::Of("delivery.json").string();
}
}  // namespace

void PrefetchDeliveryScene(const Options& options) {
    // Rides of a town are left out, as are other modes: the scene read ahead here would not be the
    // one they load.
    if (options.mode != "delivery" || RidesTown(options)) return;
    try {
        SceneLoader::Prefetch(DeliveryScene(options));
    } catch (const std::exception&) {
        // No data folder: the run itself says so.
    }
}

std::unique_ptr<DeliveryMode> MakeDeliveryMode(const Options& options, const RunTape& tape) {
    DeliverySettings settings;
    settings.scene = DeliveryScene(options);
    settings.levels = options.levels;
    settings.maxMinutes = options.maxMinutes;
    settings.startLevel = options.level;
    settings.script = options.input;
    settings.trace = options.trace;
    settings.backToBuilder = options.backToBuilder;
    // Ghosts of the game's own city, or of a town by its code; none for other scenes, and a
    // replay neither shows nor keeps any.
    if (!tape.Replaying() && (!options.scene || !options.rideCode.empty())) {
        try {
            settings.ghostDir = ResolveDataDir(options.dataDir) / "ghosts";
            // The game's own city gives "city". A town gives "town-" and the first 16 hex digits
            // of its code's MD5, so file names stay short and plain whatever the code holds.
            settings.ghostCity = options.rideCode.empty()
                                     ? "city"
                                     : "town-" + Md5Hex(options.rideCode).substr(0, 16);
        } catch (const std::exception&) {
            settings.ghostDir.clear();  // no data directory: no ghosts
        }
    }
    // The mode keeps the address of `options`, so the caller's object must outlive its use there.
    return std::make_unique<DeliveryMode>(std::move(settings), std::cout, &options);
}
