// Placement registry: committed and temporary structures, model swaps, nature clearing,
// bounds and neighbour queries.
#include "builder/placement_manager.h"

#include "tests/builder/builder_fixture.h"

namespace {

// The tests drive a PlacementManager on a grid 6 wide and 5 deep and check that its records agree:
// the kind in placementGrid, the entry in structureDictionary or temporaryRoadobjects, and the
// scene node. A temporary road occupies its grid cell at once but moves to structureDictionary
// only on commit. Removed nodes are checked through Ref after a call to Frame, because removal
// shows only once the frame has ended. The last tests write kinds straight into the grid, since
// bounds, neighbours and paths need no structures.
struct PlacementManagerTest : BuilderFixture {
    PlacementManager* placement = MakePlacement(6, 5);
};

TEST_F(PlacementManagerTest, CommittedHouseTakesItsCellAndClearsNatureOverIt) {
    SceneNode* over = MakeNature({3, 0, 4});
    SceneNode* beside = MakeNature({2, 0, 4});
    // A Ref turns false once its node is gone, so it can still be asked after the frame, when the
    // raw pointer may no longer be used.
    Ref<SceneNode> overRef(over), besideRef(beside);

    placement->PlaceObjectOnTheMap({3, 0, 4}, *Template("house").value, CellType::Structure);

    // The grid is addressed by x and z; the height in the middle plays no part.
    EXPECT_EQ((*placement->placementGrid)(3, 4), CellType::Structure);
    ASSERT_EQ(placement->structureDictionary.count({3, 0, 4}), 1u);
    StructureModel& model = *placement->structureDictionary.at({3, 0, 4});
    EXPECT_EQ(model.Node().name, "Structure");
    EXPECT_EQ(model.Node().Parent(), &placement->Node());
    EXPECT_EQ(model.GetTransform().LocalPosition(), (Vec3{3, 0, 4}));
    // The structure is a node of its own with the model as its only child, which lets a swap
    // replace the model and keep the structure.
    ASSERT_EQ(model.Node().Children().size(), 1u);
    EXPECT_EQ(model.Node().Children()[0]->name, "house(Clone)");
    Frame();
    EXPECT_FALSE(overRef);
    EXPECT_TRUE(besideRef);
}

TEST_F(PlacementManagerTest, RemovingTemporaryRoadsFreesTheirCells) {
    placement->PlaceTemporaryStructure({2, 0, 2}, *Template("deadEnd").value, CellType::Road);
    // Taken before the removal, because the map that holds it is emptied.
    Ref<StructureModel> road = placement->temporaryRoadobjects.at({2, 0, 2});
    EXPECT_EQ(road->Node().name, "Road");
    ASSERT_EQ(placement->placementGrid->RoadList().size(), 1u);

    placement->RemoveAllTemporaryStructures();
    Frame();

    EXPECT_EQ((*placement->placementGrid)(2, 2), CellType::Empty);
    EXPECT_TRUE(placement->placementGrid->RoadList().empty());
    EXPECT_TRUE(placement->temporaryRoadobjects.empty());
    EXPECT_FALSE(road);
}

TEST_F(PlacementManagerTest, CommittingKeepsTheTileAndClearsNatureOnlyThen) {
    Ref<SceneNode> tree(MakeNature({1, 0, 1}));
    placement->PlaceTemporaryStructure({1, 0, 1}, *Template("deadEnd").value, CellType::Road);
    Ref<StructureModel> road = placement->temporaryRoadobjects.at({1, 0, 1});
    Frame();
    EXPECT_TRUE(tree) << "nature stays under a temporary road";

    placement->AddtemporaryStructuresToStructureDictionary();
    Frame();
    EXPECT_FALSE(tree);
    EXPECT_TRUE(road);
    EXPECT_TRUE(placement->temporaryRoadobjects.empty());
    // The commit hands over the same object instead of building a new one, so the tile keeps its
    // model and turn.
    EXPECT_EQ(placement->structureDictionary.at({1, 0, 1}), road);
    EXPECT_EQ((*placement->placementGrid)(1, 1), CellType::Road);
}

TEST_F(PlacementManagerTest, SwappedModelStandsAtTheFirstModelsHeightWithTheTurn) {
    // The first model's root stands 0.25 up, so yHeight is 0.25.
    placement->PlaceObjectOnTheMap({2, 0, 1}, *Template("raised", {0, 0.25f, 0}).value,
                                   CellType::Road);
    StructureModel& model = *placement->structureDictionary.at({2, 0, 1});
    Ref<SceneNode> old(model.Model());
    EXPECT_FLOAT_EQ(model.yHeight, 0.25f);

    placement->ModifyStructureModel({2, 0, 1}, *Template("corner", {0.4f, 0.9f, 0.4f}).value,
                                    Quat::Euler(0, 90, 0));
    SceneNode* shown = model.Model();
    // The template's own offset (0.4, 0.9, 0.4) is dropped: x and z become 0 and the height is the
    // stored yHeight.
    EXPECT_EQ(shown->GetTransform().LocalPosition(), (Vec3{0, 0.25f, 0}));
    EXPECT_TRUE(shown->GetTransform().LocalRotation() == Quat::Euler(0, 90, 0));
    EXPECT_EQ(model.TurnDegrees(), 90);
    EXPECT_TRUE(old) << "the old model goes at the end of the frame";
    Frame();
    EXPECT_FALSE(old);
    // Counted only after the frame, as the old model is still alive until then.
    ASSERT_EQ(model.Node().Children().size(), 1u);
    EXPECT_EQ(model.Node().Children()[0].get(), shown);

    // A cell without a structure is left alone.
    placement->ModifyStructureModel({0, 0, 0}, *Template("corner").value, Quat{});
    // The one child is the structure at (2, 1); the swap on an empty cell must not create another.
    EXPECT_EQ(placement->Node().Children().size(), 1u);
}

TEST_F(PlacementManagerTest, BoundsAndNeighbourPositions) {
    // Valid positions run from 0 to 5 in x and 0 to 4 in z; these four each step over one side.
    EXPECT_FALSE(placement->CheckIfPositionInBound({-1, 0, 0}));
    EXPECT_FALSE(placement->CheckIfPositionInBound({6, 0, 0}));
    EXPECT_FALSE(placement->CheckIfPositionInBound({0, 0, 5}));
    EXPECT_FALSE(placement->CheckIfPositionInBound({0, 0, -1}));
    EXPECT_TRUE(placement->CheckIfPositionInBound({5, 0, 4}));

    placement->placementGrid->Set(1, 2, CellType::Road);
    placement->placementGrid->Set(3, 2, CellType::Road);
    placement->placementGrid->Set(2, 3, CellType::Road);
    placement->placementGrid->Set(2, 1, CellType::Structure);
    // Asked with another height, the answers still carry y = 0, left, right, down, up.
    EXPECT_EQ(placement->GetNeighboursOfTypeFor({2, 7, 2}, CellType::Road),
              (std::vector<Vec3Int>{{1, 0, 2}, {3, 0, 2}, {2, 0, 3}}));
    EXPECT_EQ(placement->GetNeighboursOfTypeFor({2, 0, 2}, CellType::Structure),
              (std::vector<Vec3Int>{{2, 0, 1}}));
    EXPECT_TRUE(placement->CheckIfPositionIsFree({2, 0, 2}));
    EXPECT_FALSE(placement->CheckIfPositionIsFree({2, 0, 1}));
    EXPECT_TRUE(placement->CheckIfPositionIsOfType({2, 0, 1}, CellType::Structure));
}

TEST_F(PlacementManagerTest, PathsRunGoalFirstOverEmptyAndRoadCells) {
    placement->placementGrid->Set(1, 0, CellType::Structure);
    placement->placementGrid->Set(1, 1, CellType::Road);
    auto path = placement->GetPathBetween({0, 0, 0}, {2, 0, 0});
    // The Structure at (1, 0) blocks the direct way, leaving a single shortest detour of four
    // steps through z = 1. Both ends are part of the path.
    EXPECT_EQ(path, (std::vector<Vec3Int>{{2, 0, 0}, {2, 0, 1}, {1, 0, 1}, {0, 0, 1}, {0, 0, 0}}));

    // A wall across the whole depth at x = 3 cuts off the goal; the answer is then an empty path,
    // not a partial one.
    for (int z = 0; z < 5; ++z) placement->placementGrid->Set(3, z, CellType::Structure);
    EXPECT_TRUE(placement->GetPathBetween({0, 0, 0}, {5, 0, 0}).empty());
}

}  // namespace
