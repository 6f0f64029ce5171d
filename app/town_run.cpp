// The town builder run: the scene, the engine modules, scripted pointer input mapped
// through the camera and the builder's controls, the kept town, share codes and the dump.
#include "app/town_run.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "app/engine_assembly.h"
#include "app/graphics.h"
#include "app/ride_setup.h"
#include "app/run_stats.h"
#include "app/run_tape.h"
#include "app/town_step_dumps.h"
#include "builder/builder_components.h"
#include "builder/placement_manager.h"
#include "builder/town_dump.h"
#include "builder/town_keeper.h"
#include "builder/town_session.h"
#include "citygen/city_plan.h"
#include "engine/app/engine.h"
#include "engine/input/input.h"
#include "engine/input/input_module.h"
#include "engine/input/scripted_input.h"
#include "engine/io/data_path.h"
#include "engine/log/log.h"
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

// A run that could not start says why.
int Refused(const std::string& error) {
    std::fprintf(stderr, "tarvo: %s\n", error.c_str());
    return StatusNotStarted;
}

}  // namespace

int RunTown(const Options& options, RunTape& tape, std::optional<RideRequest>* ride) {
    if (options.grid)
        if (auto refusal = CheckGridSide(*options.grid)) return Refused(*refusal);
    std::string notice;
    DisplayChoice display = ChooseDisplay(options, DisplayAvailable(), &notice);
    if (!notice.empty()) {
        std::fprintf(stderr, "%s\n", notice.c_str());
        Log::Warning(notice);
    }

    std::optional<InputScript> script;
    if (options.input) {
        std::string error;
        script = LoadInputScript(*options.input, &error);
        if (!script) return Refused(error);
        // The scene starts in the first frame (the kept town loads, the buttons are bound):
        // the script's first command runs in the frame after it.
        ScriptCommand startFrame;
        startFrame.kind = ScriptCommandKind::Wait;
        startFrame.frames = 1;
        script->commands.insert(script->commands.begin(), startFrame);
    }

    // Declared before the engine so the GL context outlives the renderer the engine owns.
    Graphics graphics;
    if (display.draw) {
        std::string error;
        if (!graphics.Open(display, &error)) return Refused(error);
    }
    // Play in a window always records, so a run that went wrong can be sent.
    if (display.realTime) tape.RecordWindowedRun(options);
    Engine engine;
    engine.Stats().timePhases = options.stats;
    RunStats stats;
    stats.Begin();
    if (!display.draw) Screen::SetSize(options.width, options.height);
    EngineParts parts;
    parts.sound = SoundFor(display);
    graphics.drawWrittenFramesOnly = options.screenshot.has_value();
    graphics.dataDir = tape.DataDir();
    // Drawing without play at the window (a scripted screenshot run): the window module reads
    // the window's close itself.
    bool windowEvents = !display.realTime;
    if (display.draw)
        parts.addDrawing = [&graphics, windowEvents](Engine& e) {
            graphics.AddModules(e, windowEvents);
        };
    InputModule& input = AssembleEngine(engine, std::move(parts));
    input.State().SetScreenSize({float(Screen::Width()), float(Screen::Height())});

    RegisterEngineComponents();
    RegisterBuilderComponents();

    Scene& scene = engine.GetScene();
    Layers::Reset();
    std::string sceneError;
    std::string sceneFile = options.scene ? *options.scene : DataPath::Of("town.json").string();
    if (!LoadSceneFile(sceneFile, scene, &sceneError)) return Refused(sceneError);

    TownSessionOptions sessionOptions = SessionOptions(options);
    if (options.exportCity) return ExportCity(options, sessionOptions.townFile);
    // A replay plays a recorded session; it must not load the player's town nor save its
    // steps over it. From version 2 it begins on the recorded grid with the recorded town.
    if (tape.Replaying()) {
        sessionOptions.townFile.clear();
        const Replay& recorded = tape.Loaded();
        if (!recorded.town.empty()) {
            sessionOptions.startGrid.emplace(recorded.gridWidth, recorded.gridHeight);
            sessionOptions.startCode = recorded.town;
        }
    }
    if (options.exportCode) return PrintTownCode(scene, options, sessionOptions.townFile);
    TownSession session;
    if (std::string error; !session.Prepare(scene, sessionOptions, &error)) return Refused(error);
    if (options.dumpSteps) ConnectStepDumps(scene, *options.dumpSteps);
    // A recording keeps where the town began: the grid and the town after the first frame.
    tape.CompleteHeader([&session, &scene](Replay& header) {
        TownStart start = session.Start(scene);
        header.gridWidth = start.width;
        header.gridHeight = start.height;
        header.town = start.code;
    });
    // "Ride this town": refused towns stay in the builder with the reason; a ride ends
    // the builder's run, and the program starts the delivery game in the town's city.
    if (auto* rider = scene.FindComponent<TownRide>()) {
        rider->refusal = [](const TownData& town) { return PlanCity(town).refusal; };
        // A replay plays the recorded session only: its ride is not started again.
        rider->onRide = [ride, &engine, &tape](const RideRequest& request) {
            if (!ride || tape.Replaying()) return;
            *ride = request;
            engine.quitRequested = true;
        };
    }
    // In a window the town's codes go through the system clipboard.
    if (display.realTime) Clipboard::Install(std::make_unique<SdlClipboard>());

    ScriptedInput* scripted = nullptr;
    if (tape.Replaying()) {
        // A window's own input can only close a replay.
        input.SetSource(tape.Source(display.realTime ? graphics.PlayerInput() : nullptr));
    } else if (script) {
        auto source = std::make_unique<ScriptedInput>(std::move(*script));
        scripted = source.get();
        ConnectScript(*scripted, scene);
        input.SetSource(tape.Source(std::move(source)));
    }

    int frames = 0;
    auto frame = [&](float dt) {
        engine.Frame(tape.FrameTime(dt));
        ++frames;
        tape.AfterFrame(scene);
    };
    // The first frame starts every component (the kept town loads); a share code asked for
    // is loaded after it, before the recording notes where the town began.
    engine.Frame(tape.FrameTime(1.0f / 60.0f));
    ++frames;
    if (std::string error; !session.AfterFirstFrame(scene, &error)) {
        Clipboard::Install(nullptr);
        return Refused(error);
    }
    tape.AfterFrame(scene);
    if (tape.Replaying()) {
        while (!tape.ReplayOver() && !engine.quitRequested) frame(1.0f / 60.0f);
    } else {
        if (scripted)
            while (!scripted->Finished() && frames < MaxFrames && !engine.quitRequested)
                frame(1.0f / 60.0f);
        if (display.realTime) {
            // Play at the window until it closes.
            input.SetSource(tape.Source(graphics.PlayerInput()));
            RealClock clock;
            clock.Elapsed();
            while (!engine.quitRequested) frame(clock.Elapsed());
        } else {
            int extra = options.frames > 0 ? options.frames : 1;
            for (int i = 0; i < extra && !engine.quitRequested; ++i) frame(1.0f / 60.0f);
        }
    }

    auto* placement = scene.FindComponent<PlacementManager>();
    size_t roads =
        placement && placement->placementGrid ? placement->placementGrid->RoadList().size() : 0;
    size_t structures = placement ? placement->structureDictionary.size() : 0;
    std::printf("town: %d frames, %zu road cells, %zu committed structures\n", frames, roads,
                structures);
    std::fflush(stdout);
    if (options.stats) stats.Print(std::cout, engine);
    // A script line that could not be played is bad input, as is an output that could not
    // be written.
    int status = scripted && !scripted->Errors().empty() ? StatusNotStarted : StatusDone;
    if (options.dumpTown && !WriteDump(scene, *options.dumpTown)) status = StatusNotStarted;
    if (options.screenshot && !graphics.Screenshot(*options.screenshot)) status = StatusNotStarted;
    if (auto* keeper = scene.FindComponent<TownKeeper>(); keeper && keeper->ProgressLost()) {
        std::fprintf(stderr, "tarvo: the town could not be saved: %s\n",
                     keeper->SaveError().c_str());
        if (status == StatusDone) status = StatusNotSaved;
    }
    std::fflush(stdout);
    Clipboard::Install(nullptr);
    // A replay that played back as recorded succeeds; one that parted exits 3.
    return tape.Finish(scene, tape.Replaying() ? 0 : status, std::cout);
}
