// One engine assembly for the delivery and town runs: modules, scene loading, click paths.
#include "app/engine_assembly.h"

#include <sstream>
#include <vector>

#include "engine/app/engine.h"
#include "engine/audio/audio_module.h"
#include "engine/input/input_module.h"
#include "engine/input/scripted_input.h"
#include "engine/log/log.h"
#include "engine/net/http_client.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_module.h"
#include "engine/render/render_components.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_node.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/settings_notice.h"
#include "engine/ui/ui_module.h"

// Builds the engine for a run and lets input scripts click on its UI by path. Component types are
// registered so that a scene file can name them, the modules are added in the order they run in,
// and then the scene is loaded. A scripted click is looked up when it happens: its path leads to a
// node, and the node to a screen position.
void RegisterEngineComponents() {
    RegisterPhysicsComponents();
    RegisterUIComponents();
    RegisterRenderComponents();
    RegisterAudioComponents();
}

InputModule& AssembleEngine(Engine& engine, EngineParts parts) {
    engine.AddModule(std::make_unique<AudioModule>(std::move(parts.sound)));
    engine.AddModule(std::make_unique<HttpClient>());
    InputModule& input = engine.AddModule(std::make_unique<InputModule>());
    engine.AddModule(std::make_unique<UIModule>());
    engine.AddModule(std::make_unique<PhysicsModule>());
    if (parts.addDrawing)
        parts.addDrawing(engine);
    else
        Log::Info("engine: headless: no window, no drawing and no debug overlay in this run");
    return input;
}

bool LoadSceneFile(const std::string& file, Scene& scene, std::string* error) {
    std::vector<std::string> errors;
    if (SceneLoader::Load(file, scene, &errors)) {
        // Every run shows the player when progress cannot be saved.
        SettingsNotice::Attach(scene);
        return true;
    }
    if (error) {
        *error = "cannot load the scene " + file;
        for (const auto& e : errors) *error += "\n  " + e;
    }
    return false;
}

std::optional<Vec2> ScreenCentreOf(SceneNode* node) {
    if (!node || !node->ActiveInHierarchy()) return std::nullopt;
    auto* rect = node->GetComponent<RectTransform>();
    if (!rect) return std::nullopt;
    return rect->ScreenCenter();
}

SceneNode* FindShownNode(Scene& scene, const std::string& path) {
    SceneNode* at = &scene.Root();
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/')) {
        // Empty parts are skipped, so "/Canvas//Shop" means the same as "Canvas/Shop".
        if (part.empty()) continue;
        SceneNode* found = nullptr;
        Transform& t = at->GetTransform();
        for (int i = 0; i < t.ChildCount(); ++i) {
            SceneNode& n = t.GetChild(i)->Node();
            if (n.name != part) continue;
            // The first child of that name is kept unless it is inactive and a later one is
            // active. If none is active the first stays, and ScreenCentreOf then gives no
            // position.
            if (!found || (n.ActiveInHierarchy() && !found->ActiveInHierarchy())) found = &n;
        }
        if (!found) return nullptr;
        at = found;
    }
    // A path without any names never leaves the root, which counts as not found.
    return at == &scene.Root() ? nullptr : at;
}

void ConnectClicks(ScriptedInput& script, Scene& scene) {
    // Holds the scene by reference, so the script must not resolve clicks after the scene is gone.
    script.resolveUiPath = [&scene](const std::string& path) {
        return ScreenCentreOf(FindShownNode(scene, path));
    };
}
