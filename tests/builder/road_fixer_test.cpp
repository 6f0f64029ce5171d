// Road tiles and turns from the road neighbours of a cell.
#include "builder/road_fixer.h"

#include "tests/builder/builder_fixture.h"

namespace {

struct RoadFixerTest : BuilderFixture {
    PlacementManager* placement = MakePlacement(3, 3);
    RoadFixer* fixer = MakeRoads(placement)->Node().GetComponent<RoadFixer>();
};

struct Neighbourhood {
    bool left, up, right, down;
    const char* shown;  // tile@turn
};

// Every neighbourhood of the middle cell of a 3 x 3 grid. The middle first shows a model of
// its own ("start"); with no road neighbour it becomes the unturned dead end, since a tile
// with openings must not stand where no road joins it.
const Neighbourhood Table[] = {
    {false, false, false, false, "deadEnd@0"},     {true, false, false, false, "deadEnd@180"},
    {false, true, false, false, "deadEnd@270"},    {false, false, true, false, "deadEnd@0"},
    {false, false, false, true, "deadEnd@90"},     {true, false, true, false, "roadStraight@0"},
    {false, true, false, true, "roadStraight@90"}, {true, true, false, false, "corner@0"},
    {false, true, true, false, "corner@90"},       {false, false, true, true, "corner@180"},
    {true, false, false, true, "corner@270"},      {false, true, true, true, "threeWay@0"},
    {true, false, true, true, "threeWay@90"},      {true, true, false, true, "threeWay@180"},
    {true, true, true, false, "threeWay@270"},     {true, true, true, true, "fourWay@0"},
};

TEST_F(RoadFixerTest, PicksTileAndTurnForEveryNeighbourhood) {
    // Non-road neighbours are Empty in the first pass and Structure in the second: only
    // Road counts.
    for (CellType other : {CellType::Empty, CellType::Structure}) {
        for (const Neighbourhood& n : Table) {
            Grid& grid = *(placement->placementGrid = std::make_unique<Grid>(3, 3));
            placement->structureDictionary.clear();
            placement->temporaryRoadobjects.clear();
            placement->PlaceObjectOnTheMap({1, 0, 1}, *Template("start").value, CellType::Road);
            grid.Set(0, 1, n.left ? CellType::Road : other);
            grid.Set(1, 2, n.up ? CellType::Road : other);
            grid.Set(2, 1, n.right ? CellType::Road : other);
            grid.Set(1, 0, n.down ? CellType::Road : other);

            fixer->FixRoadAtPosition(*placement, {1, 0, 1});
            // The share codes' table of tiles agrees with the fixer.
            RoadFixer::TileTurn t = RoadFixer::TileFor(placement->GetNeighbourTypesFor({1, 0, 1}));
            EXPECT_EQ(fixer->TileNames()[t.tile] + "@" + std::to_string(t.turn), n.shown);
            EXPECT_EQ(Shown(*placement, {1, 0, 1}), n.shown)
                << "left " << n.left << " up " << n.up << " right " << n.right << " down " << n.down
                << ", others " << int(other);
        }
    }
}

TEST_F(RoadFixerTest, MissingNeighboursOffTheGridAreNotRoads) {
    placement->PlaceObjectOnTheMap({0, 0, 0}, *Template("start").value, CellType::Road);
    placement->placementGrid->Set(1, 0, CellType::Road);
    fixer->FixRoadAtPosition(*placement, {0, 0, 0});
    EXPECT_EQ(Shown(*placement, {0, 0, 0}), "deadEnd@0");
}

TEST_F(RoadFixerTest, CellWithoutStructureIsLeftAlone) {
    placement->placementGrid->Set(1, 1, CellType::Road);
    placement->placementGrid->Set(0, 1, CellType::Road);
    fixer->FixRoadAtPosition(*placement, {1, 0, 1});
    EXPECT_EQ(placement->Node().Children().size(), 0u);
}

}  // namespace
