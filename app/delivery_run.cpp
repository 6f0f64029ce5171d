// The delivery game run, headless or drawn: modules, scene, driver and progress report.
#include "app/delivery_run.h"

#include <charconv>
#include <cstdio>
#include <iostream>

#include "app/attract_mode.h"
#include "app/autopilot.h"
#include "app/engine_assembly.h"
#include "app/ghost_rider.h"
#include "app/graphics.h"
#include "app/ride_setup.h"
#include "app/run_tape.h"
#include "core/events/event_mgr.h"
#include "core/tessel/singleton.h"
#include "engine/app/engine.h"
#include "engine/crypto/md5.h"
#include "engine/input/forwarding_input.h"
#include "engine/input/input_module.h"
#include "engine/input/programmatic_input.h"
#include "engine/input/scripted_input.h"
#include "engine/io/data_path.h"
#include "engine/log/log.h"
#include "engine/os/quit_signal.h"
#include "engine/os/url_opener.h"
#include "engine/render/screen.h"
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

constexpr float FrameTime = 1.0f / 60.0f;

// Appends `v` in decimal, as std::to_string writes it, without a string of its own.
void AppendInt(std::string& out, long long v) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    out.append(digits, end);
}

// The street graph of the scene, when it has one.
std::optional<RoadGraph> FindRoadGraph(Scene& scene) {
    StreetMap* map = scene.FindComponent<StreetMap>();
    if (!map || map->nodes.empty()) return std::nullopt;
    return RoadGraph{map->nodes, map->edges};
}

std::string Seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", s);
    return buf;
}

}  // namespace

DeliveryRun::DeliveryRun(DeliveryRunSettings settings)
    : _settings(std::move(settings)), _report(_settings.out ? *_settings.out : std::cout) {
    _orderLine.reserve(128);  // the longest order line with two 11-digit numbers fits
    _printLine.reserve(160);
    if (!_settings.ghostDir.empty())
        _ghost = std::make_unique<GhostRider>(_settings.ghostDir, _settings.ghostCity);
}

DeliveryRun::~DeliveryRun() {
    if (_store) QuitSignal::SetFallback(std::move(_previousFallback));
    _trace.reset();
    _ghost.reset();
    _autopilot.reset();
    _attract.reset();
    _engine.reset();
}

Engine& DeliveryRun::GetEngine() {
    return *_engine;
}
InputModule& DeliveryRun::Input() {
    return *_input;
}
ScriptedInput* DeliveryRun::Script() {
    return _input ? _input->SourceAs<ScriptedInput>() : nullptr;
}

bool DeliveryRun::Start(std::string* error) {
    RunTape* tape = _settings.tape;
    // The input chain lives as long as the run: the source, its recording and the
    // attract mode; each engine polls it through a forwarding source.
    std::unique_ptr<InputSource> live;
    if (tape && tape->Replaying()) {
        // The recording's input stands in for the script, the bot or the player;
        // a window's own input can only close it.
        if (_settings.playerInput) live = _settings.playerInput();
    } else if (_settings.script) {
        std::string why;
        auto script = LoadInputScript(*_settings.script, &why);
        if (!script) {
            if (error) *error = why;
            return false;
        }
        live = std::make_unique<ScriptedInput>(std::move(*script));
    } else if (_settings.playerInput) {
        _player = true;
        live = _settings.playerInput();
    } else {
        auto bot = std::make_unique<ProgrammaticInput>();
        _bot = bot.get();
        live = std::move(bot);
    }
    if (tape) live = tape->Source(std::move(live));
    if (_settings.attract) {
        auto attract = std::make_unique<AttractInput>(std::move(live));
        _attract = std::make_unique<AttractMode>(*attract);
        live = std::move(attract);
    }
    _source = std::move(live);
    if (_settings.trace) {
        _traceFile = std::make_unique<std::ofstream>(*_settings.trace, std::ios::trunc);
        if (!*_traceFile) {
            if (error) *error = "trace: " + *_settings.trace + ": cannot open the file for writing";
            return false;
        }
    }

    RegisterEngineComponents();
    RegisterLogicComponents();
    RegisterPresentationComponents();
    // A signal while the scene loads (or a frame takes seconds) ends the run from
    // the watcher thread, with the settings saved and the summary printed.
    if (SettingsStore::HasMain()) {
        _store = &SettingsStore::Main();
        KeepSummary();
        _previousFallback =
            QuitSignal::SetFallback([this] { return _report.EndFromSignal(_store); });
    }
    return BuildEngine(error);
}

bool DeliveryRun::BuildEngine(std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    _engine = std::make_unique<Engine>();
    Engine& engine = *_engine;
    engine.Stats().timePhases = _settings.stats;
    _stats.Begin();
    EngineParts parts;
    if (_settings.audioBackend) parts.sound = _settings.audioBackend();
    parts.addDrawing = _settings.addModules;
    _input = &AssembleEngine(engine, std::move(parts));

    if (_settings.startLevel) SettingsStore::Main().SetInt("CurLevelIndex", *_settings.startLevel);

    std::string why;
    if (!LoadSceneFile(_settings.scene, engine.GetScene(), &why)) return fail(why);

    _input->SetSource(std::make_unique<ForwardingInput>(*_source));
    if (ScriptedInput* script = Script()) ConnectClicks(*script, engine.GetScene());
    if (_bot)
        _autopilot =
            std::make_unique<Autopilot>(engine.GetScene(), *_bot, FindRoadGraph(engine.GetScene()));

    // The first frame starts the game root, which registers the rules' handlers;
    // the report's handlers come after them, so they see each event's outcome.
    RunTape* tape = _settings.tape;
    engine.RunFrames(1, tape ? tape->FrameTime(FrameTime) : FrameTime);
    _lastFrameTime = engine.Clock().UnscaledDeltaTime();
    if (tape) tape->AfterFrame(engine.GetScene());
    if (!GameRoot::Ins) return fail("the scene " + _settings.scene + " has no GameRoot");
    WatchGame();
    if (_traceFile) {
        _trace = std::make_unique<GameTrace>(*_traceFile);
        _trace->bikePixels = _settings.bikePixels;
        _trace->Watch();
    }
    _balance = SettingsStore::Main().GetInt(TarvoUIController::COIN_KEY, 0);
    return true;
}

void DeliveryRun::Restart() {
    _autopilot.reset();
    _engine.reset();
    // Every manager of the game starts afresh, as at the program's start.
    Tessel::SingletonRegistry::ResetAll();
    ++_frames;
    std::string error;
    if (!BuildEngine(&error)) {
        Log::Error("attract: " + error);
        if (_engine) _engine->quitRequested = true;
    }
}

bool DeliveryRun::Demo() const {
    return _attract && _attract->DemoPlaying();
}

void DeliveryRun::WatchGame() {
    using Core::ELevelLife;
    using Core::EOrder;
    auto& bus = Core::EventMgr::Ins();
    auto on = [](auto fn) { return Core::EventHandler([fn](const Core::EventArgs&) { fn(); }); };
    for (auto id :
         {ELevelLife::OnLevelStart, ELevelLife::OnLevelRestart, ELevelLife::OnStartNextLevel})
        bus.RegHandler(id, on([this] { OnLevelStarted(); }));
    bus.RegHandler(EOrder::OnOrderSongDa, on([this] {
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
            int balance = SettingsStore::Main().GetInt(TarvoUIController::COIN_KEY, 0);
            int gained = balance - _balance;
            _balance = balance;
            PrintOrderLine("order credited after the attempt ended: +", gained, balance);
        };
}

void DeliveryRun::Print(const std::string& line) {
    // What the demo does is told apart from the player's game, and is no progress of theirs.
    bool demo = Demo();
    _printLine.assign(demo ? "attract: " : "");
    _printLine += line;
    _report.Line(_printLine, demo || !SettingsStore::HasMain() ? nullptr : &SettingsStore::Main());
    KeepSummary();
}

void DeliveryRun::KeepSummary() {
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
    AppendInt(_printLine, SettingsStore::Main().GetInt(TarvoUIController::COIN_KEY, 0));
    _report.SetSummary(_printLine, _player || _tally.won >= _settings.levels ? 0 : 1);
}

void DeliveryRun::OnLevelStarted() {
    _level = Logic::GameConfigMgr::Ins().CurLevelIndex() + 1;
    _levelStartedAt = _engine->Clock().Time();
    Print("level " + std::to_string(_level) + " started");
    if (_ghost && !Demo()) _ghost->LevelStarted(_engine->GetScene(), _level);
}

void DeliveryRun::OnCredited() {
    int balance = SettingsStore::Main().GetInt(TarvoUIController::COIN_KEY, 0);
    int gained = balance - _balance;
    _balance = balance;
    PrintOrderLine("order delivered: +", gained, balance);
    if (_ghost && !Demo()) _ghost->Delivered(_engine->Clock().Time() - _levelStartedAt);
}

// "<what><coins>, balance <balance>, level total <total>", built in a buffer kept for these
// lines: orders come and go every few seconds of a run.
void DeliveryRun::PrintOrderLine(const char* what, int coins, int balance) {
    _orderLine.assign(what);
    AppendInt(_orderLine, coins);
    _orderLine += ", balance ";
    AppendInt(_orderLine, balance);
    _orderLine += ", level total ";
    AppendInt(_orderLine, Logic::LevelMgr::Ins().CurLevelCoinTotal);
    Print(_orderLine);
}

void DeliveryRun::OnTimedOut() {
    _tally.timedOut += !Demo();
    int balance = SettingsStore::Main().GetInt(TarvoUIController::COIN_KEY, 0);
    int lostCoins = _balance - balance;
    _balance = balance;
    PrintOrderLine("order timed out: -", lostCoins, balance);
}

void DeliveryRun::OnWon() {
    // A win is judged right after a credit, like the next order.
    OnCredited();
    _tally.won += !Demo();
    if (_ghost && !Demo()) _ghost->Won(_engine->Clock().Time() - _levelStartedAt);
    Print("level " + std::to_string(_level) + " won after " +
          Seconds(_engine->Clock().Time() - _levelStartedAt) + " s");
}

void DeliveryRun::OnLost() {
    _tally.lost += !Demo();
    if (_ghost) _ghost->Lost();
    Print("level " + std::to_string(_level) + " lost");
}

bool DeliveryRun::Over() const {
    // A signal ends the run before another frame starts.
    if (QuitSignal::Requested()) {
        QuitSignal::TakeUp();
        return true;
    }
    if (_engine && _engine->quitRequested) return true;
    // A replay runs the recorded frames, however the recorded run came to its end.
    if (_settings.tape && _settings.tape->Replaying()) return _settings.tape->ReplayOver();
    if (_settings.frameLimit > 0 && _frames + 1 >= _settings.frameLimit) return true;
    if (_player) return false;
    if (_tally.won >= _settings.levels) return true;
    if (double(_frames) * FrameTime >= _settings.maxMinutes * 60) return true;
    if (!_autopilot && _input) {
        auto* script = _input->SourceAs<ScriptedInput>();
        if (script && script->Finished()) return true;
    }
    return false;
}

bool DeliveryRun::WindowClosed() const {
    return _input && _input->State().QuitRequested();
}

bool DeliveryRun::Step() {
    if (Over()) return false;
    float dt = FrameTime;
    if (!_settings.frameTimes.empty())
        dt = _settings.frameTimes[size_t(_frames) % _settings.frameTimes.size()];
    if (_settings.realTime) {
        float elapsed = _realClock.Elapsed();
        if (elapsed > 0) dt = elapsed;
    }
    if (_attract) {
        switch (_attract->BeforeFrame(_lastFrameTime)) {
            case AttractMode::Action::StartDemo:
                Print("attract: demo started");
                _attract->StartDemo(_engine->GetScene(), FindRoadGraph(_engine->GetScene()));
                break;
            case AttractMode::Action::EndDemo:
                // Back to the splash as it was: the scene is loaded anew.
                _attract->EndDemo();
                Print("attract: back to the splash");
                Restart();
                return !Over();
            case AttractMode::Action::None:
                break;
        }
        _attract->Think();
    }
    if (_autopilot) _autopilot->Think();
    if (_settings.backToBuilder && _input->State().KeyPressed("escape")) {
        Log::Info("ride: back to the builder");
        _engine->quitRequested = true;
        return false;
    }
    if (_settings.tape) dt = _settings.tape->FrameTime(dt);
    _engine->RunFrames(1, dt);
    _lastFrameTime = _engine->Clock().UnscaledDeltaTime();
    if (_ghost && !Demo())
        _ghost->AfterFrame(_engine->GetScene(), _engine->Clock().Time() - _levelStartedAt);
    if (_trace) _trace->Write(*_engine, _frames);
    if (_settings.stats) _figures.AfterFrame(*_engine);
    ++_frames;
    PrintSaved();
    if (_settings.tape) _settings.tape->AfterFrame(_engine->GetScene());
    return !Over();
}

void DeliveryRun::PrintSaved() {
    _report.PrintSaved();
}

int DeliveryRun::Finish() {
    // A demo still playing gives the real settings back before the end is told.
    if (Demo()) _attract->EndDemo();
    // The lines still waiting for the file come first, in their order.
    _report.PrintAll();
    Print("summary: won " + std::to_string(_tally.won) + ", lost " + std::to_string(_tally.lost) +
          ", delivered " + std::to_string(_tally.delivered) + ", timed out " +
          std::to_string(_tally.timedOut) + ", balance " +
          std::to_string(SettingsStore::Main().GetInt(TarvoUIController::COIN_KEY, 0)));
    _report.PrintAll();
    if (_settings.stats && _engine) {
        std::ostream& out = _settings.out ? *_settings.out : std::cout;
        _stats.Print(out, *_engine);
        _figures.Print(out);
        out.flush();
    }
    if (auto* script = Script())
        for (const auto& e : script->Errors()) Log::Error(e);
    if (_traceFile) _traceFile->flush();
    int status = _player || _tally.won >= _settings.levels ? 0 : 1;
    if (!_settings.tape) return status;
    std::ostream& out = _settings.out ? *_settings.out : std::cout;
    // A replay that played back as recorded succeeds; one that parted exits 3.
    return _settings.tape->Finish(_engine->GetScene(), _settings.tape->Replaying() ? 0 : status,
                                  out);
}

int DeliveryRun::Run() {
    std::string error;
    if (!Start(&error)) {
        std::fprintf(stderr, "tarvo: %s\n", error.c_str());
        return 2;
    }
    while (Step()) {
    }
    return Finish();
}

namespace {
class NotingUrlOpener final : public UrlOpener {
public:
    bool Open(const std::string& url) override {
        Log::Info("web page not opened in a run without a window: " + url);
        return true;
    }
};
}  // namespace

namespace {
std::string DeliveryScene(const Options& options) {
    return options.scene ? *options.scene : DataPath::Of("delivery.json").string();
}
}  // namespace

void PrefetchDeliveryScene(const Options& options) {
    if (options.mode != "delivery" || RidesTown(options)) return;
    try {
        SceneLoader::Prefetch(DeliveryScene(options));
    } catch (const std::exception&) {
        // No data folder: the run itself says so.
    }
}

int RunDelivery(const Options& options, RunTape& tape, bool* windowClosed) {
    std::string notice;
    DisplayChoice display = ChooseDisplay(options, DisplayAvailable(), &notice);
    if (!notice.empty()) {
        std::fprintf(stderr, "%s\n", notice.c_str());
        Log::Warning(notice);
    }
    // Declared before the run so the GL context outlives the renderer the run's engine owns.
    Graphics graphics;
    DeliveryRunSettings settings;
    settings.scene = DeliveryScene(options);
    settings.levels = options.levels;
    settings.maxMinutes = options.maxMinutes;
    settings.startLevel = options.level;
    settings.script = options.input;
    settings.trace = options.trace;
    settings.stats = options.stats;
    settings.frameTimes = options.frameTimes;
    settings.tape = &tape;
    settings.backToBuilder = options.backToBuilder;
    // Ghosts of the game's own city, or of a town by its code; none for other scenes, and a
    // replay neither shows nor keeps any.
    if (!tape.Replaying() && (!options.scene || !options.rideCode.empty())) {
        try {
            settings.ghostDir = ResolveDataDir(options.dataDir) / "ghosts";
            settings.ghostCity = options.rideCode.empty()
                                     ? "city"
                                     : "town-" + Md5Hex(options.rideCode).substr(0, 16);
        } catch (const std::exception&) {
            settings.ghostDir.clear();  // no data directory: no ghosts
        }
    }
    settings.attract = tape.Replaying() ? tape.Loaded().attract
                                        : (display.realTime || options.input) &&
                                              !options.autopilot && !options.screenshot;
    tape.SetAttract(settings.attract);
    if (!display.draw) Screen::SetSize(options.width, options.height);
    if (display.draw) {
        std::string error;
        if (!graphics.Open(display, &error)) {
            std::fprintf(stderr, "tarvo: %s\n", error.c_str());
            return 2;
        }
        graphics.drawWrittenFramesOnly = options.screenshot.has_value();
        graphics.dataDir = tape.DataDir();
        bool playerAtWindow = display.realTime && !options.autopilot && !options.input;
        // A script or the autopilot drives: the window module reads the window's close,
        // focus and background itself.
        settings.addModules = [&graphics, playerAtWindow](Engine& engine) {
            graphics.AddModules(engine, !playerAtWindow);
        };
        settings.realTime = display.realTime;
        settings.audioBackend = [display] { return SoundFor(display); };
        if (playerAtWindow) settings.playerInput = [&graphics] { return graphics.PlayerInput(); };
        // Play in a window always records, so a run that went wrong can be sent.
        if (display.realTime) tape.RecordWindowedRun(options);
        if (options.screenshot) settings.frameLimit = std::max(options.frames, 1);
        // Runs that draw every frame count the courier's pixels for the trace.
        if (options.trace && !options.screenshot) {
            graphics.CountPixelsOf([]() -> SceneNode* {
                return Logic::Player::Ins ? &Logic::Player::Ins->Node() : nullptr;
            });
            settings.bikePixels = [&graphics](int& pixels, int& visible) {
                return graphics.TakeCountedPixels(pixels, visible);
            };
        }
    }
    // Only play in a window hands web pages to the desktop's browser; other runs note them.
    if (!display.realTime) Application::SetUrlOpener(std::make_shared<NotingUrlOpener>());
    DeliveryRun run(std::move(settings));
    int status = run.Run();
    if (windowClosed) *windowClosed = run.WindowClosed() || QuitSignal::Requested();
    // A screenshot run succeeds with its picture, however far the game got; one stopped by
    // Ctrl+C or SIGTERM ends at once, without it.
    if (QuitSignal::Requested()) return status;
    // A screenshot run succeeds with its picture, however far the game got.
    if (options.screenshot && status != 2)
        status = graphics.Screenshot(*options.screenshot) ? 0 : 2;
    return status;
}
