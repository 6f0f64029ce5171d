// The town builder's parts of a run: scripted pointer input through the camera and the
// builder's controls, the kept town, share codes, the ride and the dump.
#include "app/town_mode.h"

#include <cstdio>
#include <fstream>
#include <ostream>

#include "app/engine_assembly.h"
#include "app/graphics.h"
#include "app/ride_setup.h"
#include "app/run_driver.h"
#include "app/run_tape.h"
#include "app/town_step_dumps.h"
#include "builder/builder_components.h"
#include "builder/placement_manager.h"
#include "builder/town_dump.h"
#include "builder/town_keeper.h"
#include "citygen/city_plan.h"
#include "engine/app/engine.h"
#include "engine/input/input_module.h"
#include "engine/io/data_path.h"
#include "engine/os/clipboard.h"
#include "engine/platform/sdl_clipboard.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/scene/layers.h"
#include "engine/settings/data_dir.h"

namespace {

// A script that never ends (a long wait) stops here: ten minutes at 60 frames a second.
constexpr int MaxFrames = 60 * 60 * 10;
// Exit statuses, as the delivery game has them.
constexpr int StatusDone = 0, StatusNotStarted = 2, StatusNotSaved = 4;

std::optional<Vec2> OnScreen(Vec3 screen) {
    if (screen.z <= 0 || screen.x < 0 || screen.y < 0 || screen.x > float(Screen::Width()) ||
        screen.y > float(Screen::Height()))
        return std::nullopt;
    return Vec2{screen.x, screen.y};
}

void ConnectScript(ScriptedInput& script, Scene& scene) {
    script.resolveWorldPoint = [](Vec3 world) -> std::optional<Vec2> {
        Camera* camera = Camera::Main();
        if (!camera) return std::nullopt;
        return OnScreen(camera->WorldToScreenPoint(world));
    };
    ConnectClicks(script, scene);
    script.resolveModeButton = [&scene](const std::string& mode) {
        return TownControlCentre(scene, mode);
    };
    script.resolveControl = [&scene](const std::string& control) {
        return TownControlCentre(scene, control);
    };
}

bool WriteDump(Scene& scene, const std::string& file) {
    auto* placement = scene.FindComponent<PlacementManager>();
    if (!placement || !placement->placementGrid) {
        std::fprintf(stderr, "tarvo: the town scene has no started placement manager\n");
        return false;
    }
    std::ofstream out(file, std::ios::binary);
    out << DumpTown(*placement).dump(2) << "\n";
    if (!out) {
        std::fprintf(stderr, "tarvo: cannot write the town to %s\n", file.c_str());
        return false;
    }
    return true;
}

// Where the town is kept, the grid size and the code to load.
TownSessionOptions SessionOptions(const Options& options) {
    TownSessionOptions out;
    out.townFile = options.town
                       ? *options.town
                       : DefaultTownFile(ResolveDataDir(options.dataDir).string(), options.grid);
    out.gridSide = options.grid;
    out.importCode = options.importCode;
    return out;
}

int PrintTownCode(Scene& scene, const Options& options, const std::string& townFile) {
    auto* placement = scene.FindComponent<PlacementManager>();
    int side = options.grid ? *options.grid : placement ? placement->width : 0;
    std::string error;
    auto code = ExportTownCode(townFile, side, &error);
    if (!code) {
        std::fprintf(stderr, "tarvo: %s\n", error.c_str());
        return StatusNotStarted;
    }
    std::printf("%s\n", code->c_str());
    return StatusDone;
}

}  // namespace

TownMode::TownMode(const Options& options, RunTape& tape, std::optional<RideRequest>* ride)
    : _options(options), _tape(tape), _ride(ride) {}

TownMode::~TownMode() {
    if (_clipboard) Clipboard::Install(nullptr);
}

void TownMode::UseDisplay(const DisplayChoice& display, Graphics&, RunSettings& settings) {
    // The script plays at the fixed frame time; the player at the window takes over after it,
    // in real time.
    _window = display.realTime;
    settings.realTime = false;
}

bool TownMode::Prepare(std::string* error) {
    if (_prepared || !_options.input) return _prepared = true;
    _script = LoadInputScript(*_options.input, error);
    if (!_script) return false;
    // The scene starts in the first frame (the kept town loads, the buttons are bound): the
    // script's first command runs in the frame after it.
    ScriptCommand startFrame;
    startFrame.kind = ScriptCommandKind::Wait;
    startFrame.frames = 1;
    _script->commands.insert(_script->commands.begin(), startFrame);
    return _prepared = true;
}

std::unique_ptr<InputSource> TownMode::MakeInput(const PlayerInput& player) {
    _playerAfterScript = static_cast<bool>(player);
    if (!_script) return nullptr;
    return std::make_unique<ScriptedInput>(std::move(*_script));
}

void TownMode::RegisterComponents() {
    RegisterBuilderComponents();
}

void TownMode::BeforeScene(RunDriver& run) {
    run.Input().State().SetScreenSize({float(Screen::Width()), float(Screen::Height())});
    Layers::Reset();
}

std::string TownMode::SceneFile() const {
    return _options.scene ? *_options.scene : DataPath::Of("town.json").string();
}

bool TownMode::SceneLoaded(RunDriver& run, std::string* error) {
    Scene& scene = run.GetEngine().GetScene();
    TownSessionOptions sessionOptions = SessionOptions(_options);
    if (_options.exportCity) {
        run.EndWith(ExportCity(_options, sessionOptions.townFile));
        return true;
    }
    // A replay plays a recorded session; it must not load the player's town nor save its
    // steps over it. From version 2 it begins on the recorded grid with the recorded town.
    if (_tape.Replaying()) {
        sessionOptions.townFile.clear();
        const Replay& recorded = _tape.Loaded();
        if (!recorded.town.empty()) {
            sessionOptions.startGrid.emplace(recorded.gridWidth, recorded.gridHeight);
            sessionOptions.startCode = recorded.town;
        }
    }
    if (_options.exportCode) {
        run.EndWith(PrintTownCode(scene, _options, sessionOptions.townFile));
        return true;
    }
    if (!_session.Prepare(scene, sessionOptions, error)) return false;
    if (_options.dumpSteps) ConnectStepDumps(scene, *_options.dumpSteps);
    // A recording keeps where the town began: the grid and the town after the first frame.
    _tape.CompleteHeader([this, &scene](Replay& header) {
        TownStart start = _session.Start(scene);
        header.gridWidth = start.width;
        header.gridHeight = start.height;
        header.town = start.code;
    });
    // "Ride this town": refused towns stay in the builder with the reason; a ride ends the
    // builder's run, and the program starts the delivery game in the town's city.
    if (auto* rider = scene.FindComponent<TownRide>()) {
        rider->refusal = [](const TownData& town) {
            CityPlanResult planned = PlanCity(town);
            return TownRide::Refusal{planned.refusal, planned.words};
        };
        // A replay plays the recorded session only: its ride is not started again.
        rider->onRide = [this, &run](const RideRequest& request) {
            if (!_ride || _tape.Replaying()) return;
            *_ride = request;
            run.GetEngine().quitRequested = true;
        };
    }
    // In a window the town's codes go through the system clipboard.
    if (_window) {
        Clipboard::Install(std::make_unique<SdlClipboard>());
        _clipboard = true;
    }
    _scripted = run.Script();
    if (_scripted) ConnectScript(*_scripted, scene);
    return true;
}

bool TownMode::FirstFrameDone(RunDriver& run, std::string* error) {
    // A share code asked for is loaded after the first frame (the kept town loads in it),
    // before the recording notes where the town began.
    return _session.AfterFirstFrame(run.GetEngine().GetScene(), error);
}

void TownMode::Advance(RunDriver& run) {
    if (_phase != Phase::Script || _tape.Replaying()) return;
    if (_scripted && !_scripted->Finished() && run.Frames() + 1 < MaxFrames) return;
    if (_playerAfterScript) {
        // The script's input goes with the chain; what it could not play is kept.
        if (_scripted) _scriptErrors = _scripted->Errors();
        _scripted = nullptr;
        run.HandToPlayer();
        _phase = Phase::Player;
    } else {
        _extraFrom = run.Frames();
        _phase = Phase::Extra;
    }
}

bool TownMode::BeforeFrame(RunDriver& run) {
    Advance(run);
    return true;
}

bool TownMode::Over(const RunDriver& run) const {
    if (_phase != Phase::Extra) return false;
    int extra = _options.frames > 0 ? _options.frames : 1;
    return run.Frames() - _extraFrom >= extra;
}

void TownMode::PrintSummary(RunDriver& run, std::ostream& out) {
    auto* placement = run.GetEngine().GetScene().FindComponent<PlacementManager>();
    size_t roads =
        placement && placement->placementGrid ? placement->placementGrid->RoadList().size() : 0;
    size_t structures = placement ? placement->structureDictionary.size() : 0;
    out << "town: " << run.Frames() + 1 << " frames, " << roads << " road cells, " << structures
        << " committed structures\n";
    out.flush();
}

int TownMode::Status(RunDriver& run) {
    Scene& scene = run.GetEngine().GetScene();
    // A script line that could not be played is bad input, as is an output that could not be
    // written.
    bool scriptFaults = !_scriptErrors.empty() || (_scripted && !_scripted->Errors().empty());
    int status = scriptFaults ? StatusNotStarted : StatusDone;
    if (_options.dumpTown && !WriteDump(scene, *_options.dumpTown)) status = StatusNotStarted;
    if (auto* keeper = scene.FindComponent<TownKeeper>(); keeper && keeper->ProgressLost()) {
        std::fprintf(stderr, "tarvo: the town could not be saved: %s\n",
                     keeper->SaveError().c_str());
        if (status == StatusDone) status = StatusNotSaved;
    }
    return status;
}

std::unique_ptr<TownMode> MakeTownMode(const Options& options, RunTape& tape,
                                       std::optional<RideRequest>* ride, std::string* error) {
    if (options.grid)
        if (auto refusal = CheckGridSide(*options.grid)) {
            if (error) *error = *refusal;
            return nullptr;
        }
    return std::make_unique<TownMode>(options, tape, ride);
}
