// The town builder run: the scene, the engine modules, scripted pointer input mapped
// through the camera and the mode buttons, and the town dump.
#include "app/town_run.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "app/graphics.h"
#include "app/pointer_feed.h"
#include "builder/builder_components.h"
#include "builder/placement_manager.h"
#include "builder/town_dump.h"
#include "builder/ui_controller.h"
#include "engine/app/engine.h"
#include "engine/audio/audio_module.h"
#include "engine/input/input.h"
#include "engine/input/input_module.h"
#include "engine/input/scripted_input.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_module.h"
#include "engine/render/camera.h"
#include "engine/render/render_components.h"
#include "engine/render/screen.h"
#include "engine/scene/layers.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/settings_notice.h"
#include "engine/ui/ui_module.h"

namespace {

constexpr int ScreenWidth = 1280, ScreenHeight = 720;
// A script that never ends (a long wait) stops here: ten minutes at 60 frames a second.
constexpr int MaxFrames = 60 * 60 * 10;

std::optional<Vec2> OnScreen(Vec3 screen) {
    if (screen.z <= 0 || screen.x < 0 || screen.y < 0 || screen.x > float(Screen::Width()) ||
        screen.y > float(Screen::Height()))
        return std::nullopt;
    return Vec2{screen.x, screen.y};
}

std::optional<Vec2> CentreOf(SceneNode* node) {
    if (!node || !node->ActiveInHierarchy()) return std::nullopt;
    auto* rect = node->GetComponent<RectTransform>();
    if (!rect) return std::nullopt;
    return rect->ScreenCenter();
}

void ConnectScript(ScriptedInput& script, Scene& scene) {
    script.resolveWorldPoint = [](Vec3 world) -> std::optional<Vec2> {
        Camera* camera = Camera::Main();
        if (!camera) return std::nullopt;
        return OnScreen(camera->WorldToScreenPoint(world));
    };
    script.resolveUiPath = [&scene](const std::string& path) {
        return CentreOf(scene.FindPath(path));
    };
    script.resolveModeButton = [&scene](const std::string& mode) -> std::optional<Vec2> {
        auto* controller = scene.FindComponent<UIController>();
        if (!controller) return std::nullopt;
        Ref<Button> button = mode == "road"    ? controller->placeRoadButton
                             : mode == "house" ? controller->placeHouseButton
                                               : controller->placeSpecialButton;
        return button ? CentreOf(&button->Node()) : std::nullopt;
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

}  // namespace

int RunTown(const Options& options) {
    std::string notice;
    Presentation presentation = ChoosePresentation(options, DisplayAvailable(), &notice);
    if (!notice.empty()) {
        std::fprintf(stderr, "%s\n", notice.c_str());
        Log::Warning(notice);
    }

    std::optional<InputScript> script;
    if (options.input) {
        std::string error;
        script = LoadInputScript(*options.input, &error);
        if (!script) {
            std::fprintf(stderr, "tarvo: %s\n", error.c_str());
            return 1;
        }
    }

    // Declared before the engine so the GL context outlives the renderer the engine owns.
    Graphics graphics;
    if (presentation.draw) {
        std::string error;
        if (!graphics.Open(presentation, &error)) {
            std::fprintf(stderr, "tarvo: %s\n", error.c_str());
            return 2;
        }
    }
    Engine engine;
    if (!presentation.draw) Screen::SetSize(ScreenWidth, ScreenHeight);
    engine.AddModule(std::make_unique<AudioModule>(SoundFor(presentation)));
    auto& input = engine.AddModule(std::make_unique<InputModule>());
    input.State().SetScreenSize({float(Screen::Width()), float(Screen::Height())});
    // The bridge runs between the input poll and the UI's routing of the pointer.
    auto uiModule = std::make_unique<UIModule>();
    engine.AddModule(std::make_unique<PointerFeed>(input, *uiModule));
    engine.AddModule(std::move(uiModule));
    engine.AddModule(std::make_unique<PhysicsModule>());
    if (presentation.draw) graphics.AddModules(engine);

    RegisterPhysicsComponents();
    RegisterRenderComponents();
    RegisterUIComponents();
    RegisterAudioComponents();
    RegisterBuilderComponents();

    Scene& scene = engine.GetScene();
    Layers::Reset();
    std::string sceneFile =
        options.scene ? *options.scene : std::string(TARVO_ASSETS_DIR) + "/town.json";
    std::vector<std::string> errors;
    if (!SceneLoader::Load(sceneFile, scene, &errors)) {
        std::fprintf(stderr, "tarvo: cannot load the town scene %s\n", sceneFile.c_str());
        for (auto& e : errors) std::fprintf(stderr, "  %s\n", e.c_str());
        return 1;
    }
    SettingsNotice::Attach(scene);

    ScriptedInput* scripted = nullptr;
    if (script) {
        auto source = std::make_unique<ScriptedInput>(std::move(*script));
        scripted = source.get();
        ConnectScript(*scripted, scene);
        input.SetSource(std::move(source));
    }

    // The first frame starts every component; the script's commands begin with it.
    int frames = 0;
    if (scripted) {
        while (!scripted->Finished() && frames < MaxFrames && !engine.quitRequested) {
            engine.Frame(1.0f / 60.0f);
            ++frames;
        }
    }
    if (presentation.realTime) {
        // Play at the window until it closes.
        input.SetSource(graphics.PlayerInput());
        RealClock clock;
        clock.Elapsed();
        while (!engine.quitRequested) {
            engine.Frame(clock.Elapsed());
            ++frames;
        }
    } else {
        int extra = options.frames > 0 ? options.frames : 1;
        engine.RunFrames(extra);
        frames += extra;
    }

    auto* placement = scene.FindComponent<PlacementManager>();
    size_t roads =
        placement && placement->placementGrid ? placement->placementGrid->RoadList().size() : 0;
    size_t structures = placement ? placement->structureDictionary.size() : 0;
    std::printf("town: %d frames, %zu road cells, %zu committed structures\n", frames, roads,
                structures);
    int status = scripted && !scripted->Errors().empty() ? 1 : 0;
    if (options.dumpTown && !WriteDump(scene, *options.dumpTown)) status = 1;
    if (options.screenshot && !graphics.Screenshot(*options.screenshot)) status = 2;
    return status;
}
