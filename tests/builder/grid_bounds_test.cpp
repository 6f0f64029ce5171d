// Town grids beyond 256 cells a side are refused when the scene loads, and a
// placement manager whose grid was never built fails its calls as errors.
#include <gtest/gtest.h>

#include "builder/builder_components.h"
#include "builder/placement_manager.h"
#include "engine/app/engine.h"
#include "engine/log/log.h"
#include "engine/scene/layers.h"
#include "engine/scene/scene_loader.h"

namespace {

// The path also begins the loader's expected messages, so it is kept in one place for both uses.
const std::string Hostile = std::string(TARVO_TEST_FIXTURES) + "/hostile";

TEST(GridBounds, SizesOutsideOneTo256AreRefusedWithTheField) {
    RegisterBuilderComponents();
    Layers::Reset();
    struct Case {
        std::string fields;
        std::string error;
    };
    // Each case breaks the range with one field and keeps the other at 10, so exactly one message
    // is due. Together they cover one past the top (257), one below the bottom (0) and a negative
    // number.
    std::vector<Case> cases = {
        {R"("width": 257, "height": 10)",
         "PlacementManager.width: expected an integer from 1 to 256, found 257"},
        {R"("width": 10, "height": 0)",
         "PlacementManager.height: expected an integer from 1 to 256, found 0"},
        {R"("width": -5, "height": 10)",
         "PlacementManager.width: expected an integer from 1 to 256, found -5"},
    };
    for (auto& c : cases) {
        // A new engine and error list per case keep an earlier refusal out of the count below.
        Engine engine;
        std::vector<std::string> errors;
        std::string text =
            R"({"nodes": [{"name": "P", "components": [{"type": "PlacementManager", "fields": {)" +
            c.fields + "}}]}]}";
        EXPECT_FALSE(SceneLoader::LoadText(text, "town.json", ".", engine.GetScene(), &errors));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], "scene: town.json: /P: " + c.error);
    }
    Engine engine;
    std::vector<std::string> errors;
    EXPECT_FALSE(SceneLoader::Load(Hostile + "/huge_grid.json", engine.GetScene(), &errors));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "scene: " + Hostile +
                             "/huge_grid.json: /PlacementManager: PlacementManager.width: expected "
                             "an integer from 1 to 256, found 65536");
    // Both ends of the range are accepted: 256 and 1. The list still belongs to the load before,
    // so just the result is checked.
    EXPECT_TRUE(SceneLoader::LoadText(
        R"({"nodes": [{"name": "P", "components": [{"type": "PlacementManager", "fields": {"width": 256, "height": 1}}]}]})",
        "town.json", ".", engine.GetScene(), &errors));
}

TEST(GridBounds, AManagerWithoutItsGridFailsAsAHookErrorNotACrash) {
    RegisterBuilderComponents();
    Engine engine;
    SceneNode* node = engine.GetScene().CreateNode("P");
    auto* manager = node->AddComponent<PlacementManager>();
    // Fields set from code do not pass through the scene loader, so the bad width reaches the
    // manager itself.
    manager->width = 100000;
    manager->height = 10;
    LogCapture log;
    // The capture has to exist before this frame, in which the size is reported once and the grid
    // stays null.
    engine.RunFrames(1);
    EXPECT_EQ(manager->placementGrid, nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error, "grid size 100000 x 10 is outside 1 to 256"), 1);
    // Called directly, the manager throws instead of reading through the null grid.
    EXPECT_THROW(manager->CheckIfPositionIsFree({1, 0, 1}), std::logic_error);
}

}  // namespace
