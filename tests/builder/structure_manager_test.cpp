// Building placement: the three checks and their log lines, the weighted draw, the
// placement itself.
#include "builder/structure_manager.h"

#include "engine/log/log.h"
#include "engine/random/random_source.h"
#include "tests/builder/builder_fixture.h"

namespace {

// r is the drawn number, from 0 up to and including the sum of the weights, and index is the entry
// that must own it. With {1, 3}, entry 0 owns 0 up to but not including 1, and entry 1 owns the
// rest up to 4.
struct WeightedCase {
    std::vector<float> weights;
    float r;
    int index;
};

TEST(StructureManagerWeights, DrawFallsInTheHalfOpenIntervalOfItsEntry) {
    // An entry of weight 0 has an empty interval. In {2, 0, 1} a draw of 2 is past entry 0, finds
    // no room in entry 1 and lands in entry 2. When the weights add up to 0 the answer is index 0.
    const WeightedCase cases[] = {
        {{1, 3}, 0, 0},
        {{1, 3}, 0.999f, 0},
        {{1, 3}, 1, 1},
        {{1, 3}, 3.999f, 1},
        {{0, 0, 2}, 0, 2},
        {{0, 0, 2}, 1.5f, 2},
        {{2, 0, 1}, 2, 2},
        {{5}, 2.5f, 0},
        {{0, 0}, 0, 0},
        // The upper end of the draw belongs to the last entry that has a weight, never
        // to an entry of weight 0.
        {{1, 3}, 4, 1},
        {{0, 0, 2}, 2, 2},
        {{1, 2, 0, 0}, 3, 1},
        {{3, 0}, 3, 0},
    };
    for (const WeightedCase& c : cases) {
        std::string weights;
        for (float w : c.weights) weights += std::to_string(w) + " ";
        EXPECT_EQ(StructureManager::WeightedIndexFor(c.weights, c.r), c.index)
            << "weights " << weights << "r " << c.r;
    }
}

TEST(StructureManagerWeights, RandomDrawsFollowTheWeightsAndSkipZeroWeights) {
    // A fixed seed makes the counts below the same on each run, so the tolerance cannot fail by
    // chance from one run to the next.
    RandomSource::Seed(7);
    int counts[3] = {0, 0, 0};
    for (int i = 0; i < 4000; ++i) ++counts[StructureManager::GetRandomWeightedIndex({1, 0, 3})];
    EXPECT_EQ(counts[1], 0);
    // The third entry has 3 of the total weight of 4, so about 3000 of the 4000 draws are due to
    // it. The tolerance of 0.03 allows 120 draws either way.
    EXPECT_NEAR(counts[2] / 4000.0, 0.75, 0.03);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(StructureManager::GetRandomWeightedIndex({0, 0, 2}), 2);
    EXPECT_EQ(StructureManager::GetRandomWeightedIndex({0, 0}), 0);
}

struct StructureManagerTest : BuilderFixture {
    // These members are initialised in the order they are declared: MakeRoads takes placement and
    // MakeStructures reads it, so placement has to stay first.
    PlacementManager* placement = MakePlacement(5, 5);
    RoadManager* roads = MakeRoads(placement);
    StructureManager* structures = MakeStructures();

    StructureManager* MakeStructures() {
        auto* s = scene.CreateNode("StructureManager")->AddComponent<StructureManager>();
        // house_never has weight 0 and comes first, so a placement that ignored the weights and
        // took the first template would show up by its name.
        s->housesTemplates = {{Template("house_never"), 0}, {Template("house"), 1}};
        s->specialTemplates = {{Template("tower"), 1}};
        s->placementManager = Ref<PlacementManager>(placement);
        Frame();
        return s;
    }

    // A committed road along z = 0 from x = 0 to x = 2.
    void RoadAlongTheBottom() {
        roads->PlaceRoad({0, 0, 0});
        roads->PlaceRoad({2, 0, 0});
        roads->FinishPlacingRoad();
        // Drops the sounds made by the road itself, so that a test counts only those of its own
        // placements.
        audio.Headless()->ClearCalls();
    }
};

TEST_F(StructureManagerTest, FailedChecksLogOneLineEachAndPlaceNothing) {
    RoadAlongTheBottom();
    LogCapture log;
    structures->PlaceHouse({-1, 0, 0});  // outside: tested before any cell is read
    // The grid is 5 x 5, so z = 5 is one past the last row.
    structures->PlaceHouse({1, 0, 5});
    structures->PlaceHouse({1, 0, 0});  // on the road
    structures->PlaceHouse({3, 0, 1});  // only a diagonal neighbour is a road
    // The last cell of the grid is inside and empty, which leaves the missing road as the only
    // reason to refuse it.
    structures->PlaceSpecial({4, 0, 4});

    EXPECT_EQ(
        log.Texts(LogLevel::Info),
        (std::vector<std::string>{"This position is out of bounds",
                                  "This position is out of bounds", "This position is not EMPTY",
                                  "Must be placed near a road", "Must be placed near a road"}));
    // The three entries are the road cells; none of the five attempts added one.
    EXPECT_EQ(placement->structureDictionary.size(), 3u);
    EXPECT_EQ(PlacementSounds(), 0);
}

TEST_F(StructureManagerTest, HouseBesideARoadIsCommittedWithASound) {
    RoadAlongTheBottom();
    // The tree stands on the cell the house will take. Placing the house has to remove it, and the
    // Ref then tests as false.
    Ref<SceneNode> tree(MakeNature({1, 0, 1}));
    structures->PlaceHouse({1, 0, 1});
    Frame();

    EXPECT_EQ(Shown(*placement, {1, 0, 1}), "house@0");
    EXPECT_EQ((*placement->placementGrid)(1, 1), CellType::Structure);
    EXPECT_FALSE(tree);
    EXPECT_EQ(PlacementSounds(), 1);
}

TEST_F(StructureManagerTest, TemporaryRoadCountsAsARoad) {
    // FinishPlacingRoad is not called, so this road is still temporary when the house beside it is
    // checked.
    roads->PlaceRoad({0, 0, 2});
    structures->PlaceHouse({1, 0, 2});
    EXPECT_EQ(Shown(*placement, {1, 0, 2}), "house@0");
}

TEST_F(StructureManagerTest, SpecialBuildingRegistersAsAStructure) {
    RoadAlongTheBottom();
    structures->PlaceSpecial({2, 0, 1});
    EXPECT_EQ(Shown(*placement, {2, 0, 1}), "tower@0");
    EXPECT_EQ(placement->structureDictionary.at({2, 0, 1})->Node().name, "Structure");
    EXPECT_EQ((*placement->placementGrid)(2, 1), CellType::Structure);
    // The special building is entered as an ordinary Structure cell, so the grid's list of special
    // structures stays empty.
    EXPECT_TRUE(placement->placementGrid->SpecialStructureList().empty());
}

TEST_F(StructureManagerTest, EmptyTemplateListFailsThePlacement) {
    RoadAlongTheBottom();
    structures->specialTemplates.clear();
    structures->specialWeights.clear();
    // The cell lies beside the road and passes the three checks, so the exception comes from
    // picking a template. The cell must still be empty afterwards, which means nothing may be
    // registered before the pick.
    EXPECT_THROW(structures->PlaceSpecial({0, 0, 1}), std::out_of_range);
    EXPECT_EQ((*placement->placementGrid)(0, 1), CellType::Empty);
}

}  // namespace
