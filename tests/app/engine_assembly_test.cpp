// The runs' shared assembly: the scene error report and where `click PATH` lands.
#include "app/engine_assembly.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/app/engine.h"
#include "engine/input/input_module.h"
#include "engine/input/scripted_input.h"
#include "engine/render/screen.h"
#include "engine/scene/layers.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_module.h"
#include "tests/temp_dir.h"

namespace {

TEST(EngineAssembly, ASceneThatCannotLoadReportsEveryLoaderError) {
    RegisterEngineComponents();
    // The layer names are shared by all tests in the process: cleared here so that 'Nowhere' is
    // undefined, and again at the end for the tests that follow.
    Layers::Reset();
    TempDir dir;
    std::string file = (dir / "broken.json").string();
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // the loader reads it.
    std::ofstream(file) << R"({"nodes": [
        {"name": "Bar", "layer": "Nowhere"},
        {"name": "Box", "components": [{"type": "NoSuchComponent"}]}]})";
    Engine engine;
    std::string error;
    EXPECT_FALSE(LoadSceneFile(file, engine.GetScene(), &error));
    // rfind from position 0 matches only at the very start, so this line has to open the message.
    EXPECT_EQ(error.rfind("cannot load the scene " + file + "\n  ", 0), 0u) << error;
    EXPECT_NE(error.find("\n  scene: " + file + ": /Bar.layer: no layer named 'Nowhere'"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("\n  scene: " + file + ": /Box: NoSuchComponent: unknown component type"),
              std::string::npos)
        << error;
    // Bar's one error is its layer, yet the failed load must not leave it in the scene.
    EXPECT_EQ(engine.GetScene().FindPath("Bar"), nullptr);
    Layers::Reset();
}

TEST(EngineAssembly, ClicksLandOnTheShownNodeAmongNamesakes) {
    Screen::SetSize(1280, 720);
    RegisterEngineComponents();
    Engine engine;
    InputModule& input = AssembleEngine(engine, {});
    ASSERT_NE(engine.FindModule<UIModule>(), nullptr);
    Scene& scene = engine.GetScene();
    SceneNode* canvas = scene.CreateNode("Canvas");
    canvas->AddComponent<CanvasScaler>()->referenceResolution = {1280, 720};
    canvas->AddComponent<Canvas>();
    // A closed panel stays beside the open one under the same name; a plain node has no place.
    auto panel = [&](const char* name, Vec2 at, bool active) {
        SceneNode* n = scene.CreateNode(name, &canvas->GetTransform());
        auto* r = n->AddComponent<RectTransform>();
        // Anchors and pivot in the middle make the position an offset from the canvas centre. The
        // reference resolution equals the screen size, so {300, 0} lands at 640 + 300 = 940, 360.
        r->anchorMin = r->anchorMax = r->pivot = {0.5f, 0.5f};
        r->sizeDelta = {100, 100};
        r->SetAnchoredPosition(at);
        n->SetActive(active);
        return n;
    };
    panel("Panel", {-300, 0}, false);
    panel("Panel", {300, 0}, true);
    panel("Closed", {0, 200}, false);
    scene.CreateNode("Plain", &canvas->GetTransform());
    auto script = std::make_unique<ScriptedInput>(InputScript{});
    ConnectClicks(*script, scene);
    // Taken before the move below, which leaves the unique_ptr empty but the object where it is.
    ScriptedInput& clicks = *script;
    input.SetSource(std::move(script));
    engine.RunFrames(1);

    struct Case {
        const char* path;
        std::optional<Vec2> centre;
    };
    const Case cases[] = {
        {"/Canvas/Panel", Vec2{940, 360}},  // the active one, though it comes second
        {"Canvas/Panel", Vec2{940, 360}},
        {"/Canvas/Closed", std::nullopt},
        {"/Canvas/Plain", std::nullopt},
        {"/Canvas/Missing", std::nullopt},
        {"/Canvas/Panel/Deeper", std::nullopt},
        {"/", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::optional<Vec2> at = clicks.resolveUiPath(c.path);
        // An ASSERT, so that the centre is read only when both sides hold a value.
        ASSERT_EQ(at.has_value(), c.centre.has_value());
        if (at) {
            EXPECT_NEAR(at->x, c.centre->x, 1e-3f);
            EXPECT_NEAR(at->y, c.centre->y, 1e-3f);
        }
    }
}

}  // namespace
