// Road drawing: the drag, the shortest path, reshaped neighbours, the commit and its sound.
#include "builder/road_manager.h"

#include "builder/bulldozer.h"
#include "tests/builder/builder_fixture.h"

namespace {

struct RoadManagerTest : BuilderFixture {
    PlacementManager* placement = MakePlacement(5, 5);
    RoadManager* roads = MakeRoads(placement);

    // The pointer's calls: the press (twice, as press and hold of the same frame), then
    // one hold per cell, each in a frame of its own.
    void Drag(std::vector<Vec3Int> cells) {
        roads->PlaceRoad(cells.front());
        roads->PlaceRoad(cells.front());
        Frame();
        for (size_t i = 1; i < cells.size(); ++i) {
            roads->PlaceRoad(cells[i]);
            Frame();
        }
    }
    std::string Shown(Vec3Int cell) { return BuilderFixture::Shown(*placement, cell); }
};

TEST_F(RoadManagerTest, DragLaysTheShortestPathWithJoinedTiles) {
    // The pointer wanders over (0, 1) and (1, 1) on its way to (2, 2).
    Drag({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {2, 0, 2}});

    EXPECT_EQ(roads->temporaryPlacementPositions,
              (std::vector<Vec3Int>{{2, 0, 2}, {2, 0, 1}, {2, 0, 0}, {1, 0, 0}, {0, 0, 0}}));
    EXPECT_EQ(Cells(*placement),
              (std::vector<std::string>{"RRR..", "..R..", "..R..", ".....", "....."}));
    EXPECT_EQ(Shown({0, 0, 0}), "deadEnd@0");
    EXPECT_EQ(Shown({1, 0, 0}), "roadStraight@0");
    EXPECT_EQ(Shown({2, 0, 0}), "corner@0");
    EXPECT_EQ(Shown({2, 0, 1}), "roadStraight@90");
    EXPECT_EQ(Shown({2, 0, 2}), "deadEnd@90");
    EXPECT_EQ(placement->temporaryRoadobjects.size(), 5u);
    EXPECT_TRUE(placement->structureDictionary.empty());
    // The tiles of the earlier, wandering roads are gone.
    EXPECT_EQ(placement->Node().Children().size(), 5u);
    EXPECT_EQ(roads->startPosition, (Vec3Int{0, 0, 0}));
    EXPECT_TRUE(roads->placementMode);
}

TEST_F(RoadManagerTest, ReleaseCommitsTheRoadWithOneSound) {
    Ref<SceneNode> tree(MakeNature({1, 0, 0}));
    Drag({{0, 0, 0}, {2, 0, 0}});
    EXPECT_TRUE(tree);
    EXPECT_EQ(PlacementSounds(), 0);

    roads->FinishPlacingRoad();
    Frame();
    EXPECT_FALSE(roads->placementMode);
    EXPECT_TRUE(roads->temporaryPlacementPositions.empty());
    EXPECT_TRUE(placement->temporaryRoadobjects.empty());
    EXPECT_EQ(placement->structureDictionary.size(), 3u);
    EXPECT_EQ(Shown({1, 0, 0}), "roadStraight@0");
    EXPECT_FALSE(tree) << "nature under the road goes with the commit";
    EXPECT_EQ(PlacementSounds(), 1);

    // Holding still on the committed road, or pressing on it, starts nothing.
    roads->PlaceRoad({1, 0, 0});
    EXPECT_FALSE(roads->placementMode);
    EXPECT_TRUE(placement->temporaryRoadobjects.empty());
}

TEST_F(RoadManagerTest, PathOverACommittedRoadReshapesItAndGivesItBack) {
    Drag({{2, 0, 0}, {2, 0, 4}});
    roads->FinishPlacingRoad();
    Frame();
    ASSERT_EQ(Shown({2, 0, 2}), "roadStraight@90");

    // A road across it: the crossing becomes a four-way, its neighbours on the committed
    // road stay straight, and the crossing gets no temporary tile of its own.
    Drag({{0, 0, 2}, {4, 0, 2}});
    EXPECT_EQ(Shown({2, 0, 2}), "fourWay@0");
    EXPECT_EQ(Shown({1, 0, 2}), "roadStraight@0");
    EXPECT_EQ(Shown({3, 0, 2}), "roadStraight@0");
    EXPECT_EQ(placement->temporaryRoadobjects.count({2, 0, 2}), 0u);
    EXPECT_EQ(placement->temporaryRoadobjects.size(), 4u);
    EXPECT_EQ(placement->structureDictionary.size(), 5u);

    // Moving off the crossing: the committed road takes back its straight tile.
    roads->PlaceRoad({0, 0, 4});
    Frame();
    EXPECT_EQ(Shown({2, 0, 2}), "roadStraight@90");
    EXPECT_EQ(Shown({0, 0, 2}), "deadEnd@270");
    EXPECT_EQ(Shown({0, 0, 4}), "deadEnd@90");
    EXPECT_EQ(Cells(*placement),
              (std::vector<std::string>{"..R..", "..R..", "R.R..", "R.R..", "R.R.."}));
    EXPECT_EQ(placement->structureDictionary.size(), 5u);
}

TEST_F(RoadManagerTest, UnreachableCellShowsNoRoadUntilAReachableOne) {
    // (4, 4) is walled in by buildings.
    placement->PlaceObjectOnTheMap({3, 0, 4}, *Template("house").value, CellType::Structure);
    placement->PlaceObjectOnTheMap({4, 0, 3}, *Template("house").value, CellType::Structure);
    Drag({{0, 0, 0}, {1, 0, 0}, {4, 0, 4}});

    EXPECT_TRUE(roads->temporaryPlacementPositions.empty());
    EXPECT_TRUE(placement->temporaryRoadobjects.empty());
    EXPECT_EQ(Cells(*placement)[0], ".....");
    EXPECT_TRUE(placement->placementGrid->RoadList().empty());

    // Back on a reachable cell the road from the same start returns.
    roads->PlaceRoad({0, 0, 1});
    EXPECT_EQ(roads->temporaryPlacementPositions, (std::vector<Vec3Int>{{0, 0, 1}, {0, 0, 0}}));

    // A release while nothing can be reached commits nothing and stays silent.
    roads->PlaceRoad({4, 0, 4});
    roads->FinishPlacingRoad();
    Frame();
    EXPECT_EQ(placement->structureDictionary.size(), 2u);
    EXPECT_EQ(PlacementSounds(), 0);
}

TEST_F(RoadManagerTest, PressOutsideTheGridOrOnABuildingStartsNothing) {
    placement->PlaceObjectOnTheMap({1, 0, 1}, *Template("house").value, CellType::Structure);
    for (Vec3Int p : {Vec3Int{-1, 0, 0}, Vec3Int{5, 0, 0}, Vec3Int{0, 0, 5}, Vec3Int{1, 0, 1}})
        roads->PlaceRoad(p);
    EXPECT_FALSE(roads->placementMode);
    EXPECT_TRUE(placement->temporaryRoadobjects.empty());

    // Dragged on to a free cell while still held, the drawing starts there.
    roads->PlaceRoad({2, 0, 1});
    EXPECT_TRUE(roads->placementMode);
    EXPECT_EQ(roads->startPosition, (Vec3Int{2, 0, 1}));
}

}  // namespace

namespace {

struct SoundPlayerTest : BuilderFixture {};

TEST_F(SoundPlayerTest, FirstPlayerIsTheInstanceAndALaterOneRemovesItsNode) {
    MakeSoundPlayer();
    Frame();
    Bravik::AudioPlayer* first = Bravik::AudioPlayer::instance.Get();
    ASSERT_NE(first, nullptr);

    SceneNode* second = scene.CreateNode("SecondPlayer");
    Ref<SceneNode> secondRef(second);
    second->AddComponent<Bravik::AudioPlayer>();
    Frame();
    EXPECT_FALSE(secondRef);
    EXPECT_EQ(Bravik::AudioPlayer::instance.Get(), first);

    first->PlayPlacementSound();
    first->PlayPlacementSound();
    EXPECT_EQ(PlacementSounds(), 2) << "one-shots overlap";
    first->placementSound.clear();
    first->PlayPlacementSound();
    EXPECT_EQ(PlacementSounds(), 2) << "no clip, no sound";
}

}  // namespace

namespace {

// A lone committed road that a drawing runs through and then leaves: once the drawing has
// moved on, no tile may open towards a cell that is not a road.
TEST_F(RoadManagerTest, RoadADrawingJoinedAndLeftOpensNowhere) {
    Drag({{2, 0, 2}});
    roads->FinishPlacingRoad();
    Frame();
    // From (0, 2) to (2, 3) the path runs over the lone road, which joins it as a corner.
    Drag({{0, 0, 2}, {2, 0, 3}});
    EXPECT_EQ(Shown({2, 0, 2}), "corner@0");
    // The pointer moves to (0, 4): the new path goes straight up from the start.
    roads->PlaceRoad({0, 0, 4});
    Frame();
    roads->FinishPlacingRoad();
    Frame();
    EXPECT_EQ(Cells(*placement),
              (std::vector<std::string>{".....", ".....", "R.R..", "R....", "R...."}));
    EXPECT_EQ(Shown({2, 0, 2}), "deadEnd@0");
}

// The bulldozer beside the road drawing of a 5 x 5 grid.
struct BulldozerTest : RoadManagerTest {
    Bulldozer* dozer = MakeDozer();
    std::vector<std::string> refusals;

    Bulldozer* MakeDozer() {
        auto* d = scene.CreateNode("Bulldozer")->AddComponent<Bulldozer>();
        d->placementManager = Ref<PlacementManager>(placement);
        d->roadFixer = Ref<RoadFixer>(roads->GetComponent<RoadFixer>());
        d->onRefused = [this](const std::string& text, Vec3Int) { refusals.push_back(text); };
        return d;
    }
};

TEST_F(BulldozerTest, RemovalFreesTheCellAndRefixesTheRoadsBeside) {
    Drag({{0, 0, 0}, {2, 0, 2}});
    roads->FinishPlacingRoad();
    Frame();
    ASSERT_EQ(Shown({2, 0, 0}), "corner@0");
    int sounds = PlacementSounds();

    dozer->Remove({2, 0, 1});
    Frame();
    EXPECT_EQ(Cells(*placement),
              (std::vector<std::string>{"RRR..", ".....", "..R..", ".....", "....."}));
    EXPECT_FALSE(placement->structureDictionary.contains({2, 0, 1}));
    // The corner lost its upper road and is now a dead end facing left; the far end lost
    // its only road and stays the dead end it was.
    EXPECT_EQ(Shown({2, 0, 0}), "deadEnd@180");
    EXPECT_EQ(Shown({2, 0, 2}), "deadEnd@90");
    EXPECT_EQ(Shown({1, 0, 0}), "roadStraight@0");
    EXPECT_EQ(PlacementSounds(), sounds + 1);

    // The middle of the straight: both sides are refixed.
    dozer->Remove({1, 0, 0});
    Frame();
    EXPECT_EQ(Shown({0, 0, 0}), "deadEnd@0");
    EXPECT_EQ(Shown({2, 0, 0}), "deadEnd@180");
    EXPECT_TRUE(refusals.empty());
}

TEST_F(BulldozerTest, PressOnNothingRemovesNothingAndSaysSo) {
    int committed = 0;
    placement->onCommitted = [&committed] { ++committed; };
    std::vector<std::string> before = Cells(*placement);
    dozer->Remove({3, 0, 3});
    dozer->Remove({7, 0, 0});
    EXPECT_EQ(refusals, (std::vector<std::string>{"Nothing to remove here",
                                                  "This position is out of bounds"}));
    EXPECT_EQ(Cells(*placement), before);
    EXPECT_EQ(committed, 0);
}

}  // namespace
