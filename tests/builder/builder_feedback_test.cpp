// The tint of the road being drawn in the real town scene: every tile of the drawing shows its
// model's colours times the preview tint, however the drag moves, and the colours come back
// exactly when the road is committed or dropped.
#include "builder/builder_feedback.h"

#include "builder/game_manager.h"
#include "builder/road_manager.h"
#include "builder/town_keeper.h"
#include "tests/builder/builder_fixture.h"
#include "tests/temp_dir.h"

namespace {

struct DrawingTintTest : BuilderFixture {
    TempDir dir;
    PlacementManager* placement = nullptr;
    RoadManager* roads = nullptr;
    BuilderFeedback* feedback = nullptr;
    TownKeeper* keeper = nullptr;

    DrawingTintTest() {
        std::vector<std::string> errors;
        EXPECT_TRUE(
            SceneLoader::Load(std::string(TARVO_ASSETS_DIR) + "/town.json", scene, &errors));
        placement = scene.FindComponent<PlacementManager>();
        roads = scene.FindComponent<RoadManager>();
        feedback = scene.FindComponent<BuilderFeedback>();
        keeper = scene.FindComponent<TownKeeper>();
        keeper->townFile = (dir.Path() / "town.tvt").string();
        Frame();
        scene.FindComponent<GameManager>()->RoadPlacementHandler();
    }

    // Each hold of the drag in a frame of its own, as the pointer makes them.
    void DragTo(Vec3Int cell) {
        roads->PlaceRoad(cell);
        Frame();
    }

    static std::vector<Color> Colours(const SceneNode& node) {
        std::vector<Color> out;
        for (MeshRenderer* r : node.GetComponentsInChildren<MeshRenderer>())
            out.push_back(r->material.color);
        return out;
    }
    // The colours the tile's model has in its template, times `tint` when given.
    std::vector<Color> Expected(const StructureModel& tile, const Color* tint) const {
        auto original = scene.FindTemplate(tile.ModelName());
        EXPECT_TRUE(original) << tile.ModelName();
        std::vector<Color> out = original ? Colours(original->Root()) : std::vector<Color>{};
        if (tint)
            for (Color& c : out) c = {c.r * tint->r, c.g * tint->g, c.b * tint->b, c.a};
        return out;
    }
    // Every tile of the map shows what it should: tinted while drawn, its own colours once
    // committed. Returns the number of tiles looked at.
    size_t ExpectEveryTileAsShown(const char* when) {
        size_t seen = 0;
        for (auto* map : {&placement->temporaryRoadobjects, &placement->structureDictionary})
            for (auto& [cell, tile] : *map) {
                const Color* tint =
                    map == &placement->temporaryRoadobjects ? &feedback->previewTint : nullptr;
                std::vector<Color> expected = Expected(*tile, tint);
                EXPECT_FALSE(expected.empty()) << tile->ModelName();
                EXPECT_EQ(Colours(tile->Node()), expected)
                    << when << ": " << tile->ModelName() << " at " << cell.ToString()
                    << (tint ? " (drawn)" : " (committed)");
                ++seen;
            }
        return seen;
    }
};

TEST_F(DrawingTintTest, ADragThatMovesKeepsEveryDrawnTileTintedOnceAndTheCommitGivesColoursBack) {
    // A committed road first: the drawing below joins it and reshapes its end.
    roads->PlaceRoad({2, 0, 6});
    roads->PlaceRoad({2, 0, 6});
    DragTo({6, 0, 6});
    roads->FinishPlacingRoad();
    Frame();

    roads->PlaceRoad({0, 0, 2});
    roads->PlaceRoad({0, 0, 2});
    Frame();
    // Longer, shorter, round a corner, back onto the committed road and away again: tiles
    // come, go to the shelf and come back with other shapes.
    const Vec3Int holds[] = {{5, 0, 2}, {2, 0, 2}, {2, 0, 5}, {4, 0, 5}, {4, 0, 2}, {3, 0, 4}};
    for (Vec3Int at : holds) {
        DragTo(at);
        ASSERT_FALSE(placement->temporaryRoadobjects.empty()) << at.ToString();
        ExpectEveryTileAsShown(("drag to " + at.ToString()).c_str());
    }
    // A drag that stands still changes nothing.
    DragTo(holds[std::size(holds) - 1]);
    ExpectEveryTileAsShown("standing still");

    roads->FinishPlacingRoad();
    Frame();
    EXPECT_TRUE(placement->temporaryRoadobjects.empty());
    EXPECT_GT(ExpectEveryTileAsShown("after the release"), 8u);
}

TEST_F(DrawingTintTest, AnUndoInTheMiddleOfADragLeavesNoTintBehind) {
    roads->PlaceRoad({1, 0, 1});
    roads->PlaceRoad({1, 0, 1});
    DragTo({5, 0, 1});
    roads->FinishPlacingRoad();
    Frame();
    roads->PlaceRoad({3, 0, 3});
    roads->PlaceRoad({3, 0, 3});
    DragTo({3, 0, 1});
    ASSERT_FALSE(placement->temporaryRoadobjects.empty());

    // Ctrl+Z during the drag: the drawing is dropped and the town goes back a step.
    ASSERT_TRUE(keeper->Undo());
    Frame();
    EXPECT_TRUE(placement->temporaryRoadobjects.empty());
    ExpectEveryTileAsShown("after the undo");
    // The drawing starts again from nothing, tinted as any other.
    roads->PlaceRoad({2, 0, 2});
    roads->PlaceRoad({2, 0, 2});
    DragTo({2, 0, 5});
    EXPECT_EQ(ExpectEveryTileAsShown("a new drag"), 4u);
}

}  // namespace
