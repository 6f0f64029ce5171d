// The run driver: display, graphics, engine, component types, scene, frames and the end.
#include "app/run_driver.h"

#include <cstdio>
#include <iostream>

#include "app/engine_assembly.h"
#include "app/run_tape.h"
#include "core/tessel/singleton.h"
#include "engine/app/engine.h"
#include "engine/input/forwarding_input.h"
#include "engine/input/input_module.h"
#include "engine/input/scripted_input.h"
#include "engine/log/log.h"
#include "engine/os/quit_signal.h"
#include "engine/os/url_opener.h"
#include "engine/render/screen.h"

RunDriver::RunDriver(RunSettings settings, std::unique_ptr<RunMode> mode)
    : _settings(std::move(settings)), _mode(std::move(mode)), _realTime(_settings.realTime) {}

RunDriver::~RunDriver() {
    // What the mode holds of the scene goes before the scene, the engine before the input
    // chain it polls.
    if (_engine) _mode->EngineEnding();
    _mode.reset();
    _engine.reset();
    _source.reset();
}

std::ostream& RunDriver::Out() const {
    return _settings.out ? *_settings.out : std::cout;
}

ScriptedInput* RunDriver::Script() const {
    return _input ? _input->SourceAs<ScriptedInput>() : nullptr;
}

void RunDriver::SetChain(std::unique_ptr<InputSource> chain) {
    _source = std::move(chain);
    if (_input) _input->SetSource(_source ? std::make_unique<ForwardingInput>(*_source) : nullptr);
}

bool RunDriver::Start(std::string* error) {
    if (!_mode->Prepare(error)) return false;
    RunTape* tape = _settings.tape;
    std::unique_ptr<InputSource> live;
    if (tape && tape->Replaying()) {
        // The recording's input stands in for the mode's; a window's own input can only
        // close it.
        if (_settings.playerInput) live = _settings.playerInput();
        live = tape->Source(std::move(live));
    } else {
        live = _mode->MakeInput(_settings.playerInput);
        if (live && tape) live = tape->Source(std::move(live));
    }
    if (live) live = _mode->WrapInput(std::move(live));
    _source = std::move(live);

    RegisterEngineComponents();
    _mode->RegisterComponents();
    _mode->Starting();
    _started = BuildEngine(error);
    return _started;
}

bool RunDriver::BuildEngine(std::string* error) {
    _engine = std::make_unique<Engine>();
    Engine& engine = *_engine;
    engine.Stats().timePhases = _settings.stats;
    _stats.Begin();
    EngineParts parts;
    if (_settings.audioBackend) parts.sound = _settings.audioBackend();
    parts.addDrawing = _settings.addModules;
    _input = &AssembleEngine(engine, std::move(parts));
    _mode->BeforeScene(*this);

    if (!LoadSceneFile(_mode->SceneFile(), engine.GetScene(), error)) return false;
    if (_source) _input->SetSource(std::make_unique<ForwardingInput>(*_source));
    if (!_mode->SceneLoaded(*this, error)) return false;
    if (_endStatus) return true;

    // The first frame starts every component; the mode's watchers come after the rules' own
    // handlers registered in it, so they see each event's outcome.
    RunTape* tape = _settings.tape;
    engine.RunFrames(1, tape ? tape->FrameTime(FrameTime) : FrameTime);
    _lastFrameTime = engine.Clock().UnscaledDeltaTime();
    if (!_mode->FirstFrameDone(*this, error)) return false;
    if (tape) tape->AfterFrame(engine.GetScene());
    return true;
}

bool RunDriver::Restart(std::string* error) {
    _mode->EngineEnding();
    _engine.reset();
    _input = nullptr;
    // Every manager of the game starts afresh, as at the program's start.
    Tessel::SingletonRegistry::ResetAll();
    ++_frames;
    if (BuildEngine(error)) return true;
    if (_engine) _engine->quitRequested = true;
    return false;
}

void RunDriver::HandToPlayer() {
    if (!_settings.playerInput) return;
    std::unique_ptr<InputSource> player = _settings.playerInput();
    if (_settings.tape) player = _settings.tape->Source(std::move(player));
    SetChain(std::move(player));
    _realTime = true;
    _realClock.Elapsed();
}

bool RunDriver::Over() const {
    if (_endStatus) return true;
    // A signal ends the run before another frame starts.
    if (QuitSignal::Requested()) {
        QuitSignal::TakeUp();
        return true;
    }
    if (!_engine || _engine->quitRequested) return true;
    // A replay runs the recorded frames, however the recorded run came to its end.
    if (_settings.tape && _settings.tape->Replaying()) return _settings.tape->ReplayOver();
    return _mode->Over(*this);
}

bool RunDriver::WindowClosed() const {
    return _input && _input->State().QuitRequested();
}

float RunDriver::NextFrameTime() {
    float dt = FrameTime;
    if (!_settings.frameTimes.empty())
        dt = _settings.frameTimes[size_t(_frames) % _settings.frameTimes.size()];
    if (_realTime) {
        float elapsed = _realClock.Elapsed();
        if (elapsed > 0) dt = elapsed;
    }
    return dt;
}

bool RunDriver::Step() {
    if (Over()) return false;
    float dt = NextFrameTime();
    if (!_mode->BeforeFrame(*this)) return !Over();
    if (_settings.tape) dt = _settings.tape->FrameTime(dt);
    _engine->RunFrames(1, dt);
    _lastFrameTime = _engine->Clock().UnscaledDeltaTime();
    _mode->AfterFrame(*this);
    ++_frames;
    if (_settings.tape) _settings.tape->AfterFrame(_engine->GetScene());
    return !Over();
}

int RunDriver::Finish() {
    if (_endStatus) return *_endStatus;
    std::ostream& out = Out();
    _mode->PrintSummary(*this, out);
    if (_settings.stats && _engine) {
        _stats.Print(out, *_engine);
        _mode->PrintFigures(out);
        out.flush();
    }
    int status = _mode->Status(*this);
    if (!_settings.tape || !_engine) return status;
    // A replay that played back as recorded succeeds; one that parted exits 3.
    RunTape& tape = *_settings.tape;
    return tape.Finish(_engine->GetScene(), tape.Replaying() ? 0 : status, out);
}

int RunDriver::Run() {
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

int PlayRun(const Options& options, RunTape& tape, std::unique_ptr<RunMode> mode,
            bool* windowClosed) {
    // The mode's own files first: nothing is opened or recorded for a run that cannot start.
    if (std::string error; !mode->Prepare(&error)) {
        std::fprintf(stderr, "tarvo: %s\n", error.c_str());
        return 2;
    }
    std::string notice;
    DisplayChoice display = ChooseDisplay(options, DisplayAvailable(), &notice);
    if (!notice.empty()) {
        std::fprintf(stderr, "%s\n", notice.c_str());
        Log::Warning(notice);
    }
    // Declared before the run so the GL context outlives the renderer the run's engine owns.
    Graphics graphics;
    RunSettings settings;
    settings.tape = &tape;
    settings.stats = options.stats;
    settings.frameTimes = options.frameTimes;
    if (!display.draw) Screen::SetSize(options.width, options.height);
    if (display.draw) {
        std::string error;
        if (!graphics.Open(display, &error)) {
            std::fprintf(stderr, "tarvo: %s\n", error.c_str());
            return 2;
        }
        graphics.drawWrittenFramesOnly = options.screenshot.has_value();
        graphics.dataDir = tape.DataDir();
        settings.realTime = display.realTime;
        settings.audioBackend = [display] { return SoundFor(display); };
        if (display.realTime) settings.playerInput = [&graphics] { return graphics.PlayerInput(); };
    }
    mode->UseDisplay(display, graphics, settings);
    if (display.draw) {
        // No player at the window (a script or the autopilot drives): the window module
        // reads the window's close, focus and background itself.
        bool readWindowEvents = !settings.playerInput;
        settings.addModules = [&graphics, readWindowEvents](Engine& engine) {
            graphics.AddModules(engine, readWindowEvents);
        };
    }
    // Play in a window always records, so a run that went wrong can be sent.
    if (display.realTime) tape.RecordWindowedRun(options);
    // Only play in a window hands web pages to the desktop's browser; other runs note them.
    if (!display.realTime) Application::SetUrlOpener(std::make_shared<NotingUrlOpener>());

    RunDriver run(std::move(settings), std::move(mode));
    int status = run.Run();
    if (windowClosed) *windowClosed = run.WindowClosed() || QuitSignal::Requested();
    // A run stopped by Ctrl+C or SIGTERM ends at once, without its picture; one that did not
    // start or only printed has none.
    if (!options.screenshot || QuitSignal::Requested() || !run.Started() || run.EndedEarly())
        return status;
    // A screenshot run succeeds with its picture, however far the game got.
    if (!graphics.Screenshot(*options.screenshot)) return 2;
    return status == 1 ? 0 : status;
}
