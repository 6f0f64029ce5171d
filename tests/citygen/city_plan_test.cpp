// The plan of a ride: refusals of towns that cannot be played, doors on the road side,
// street pieces, the start and the birth points.
#include "citygen/city_plan.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "citygen/random_town.h"
#include "tests/citygen/town_fixture.h"

namespace {

TEST(CityPlan, RefusesATownThatCannotBePlayedNamingWhatItLacks) {
    // The log's line, and the player's words (English here: the tests run in English).
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        std::string refusal;
        std::string words;
    };
    const Case cases[] = {
        {"no shop",
         {"HRRH", "..H."},
         "town cannot be ridden: needs a special building beside a road reachable from the others",
         "Put a special building beside the roads first"},
        {"one buyer",
         {"HRRP", "...."},
         "town cannot be ridden: needs two houses beside a road reachable from the others (it has "
         "1)",
         "Put two houses beside the roads first (there are 1)"},
        {"two networks",
         {"HRRP", "....", "HRRH"},
         "town cannot be ridden: needs its roads joined into one network (they make 2 separate "
         "pieces)",
         "Join the roads into one first (they are 2 pieces)"},
        {"no road",
         {"HHP.", "...."},
         "town cannot be ridden: needs a road to ride on",
         "Draw a road to ride on first"},
        // A special building away from every road is no shop.
        {"shop off the road",
         {"HRRH", "....", "..P."},
         "town cannot be ridden: needs a special building beside a road reachable from the others",
         "Put a special building beside the roads first"},
    };
    for (const Case& c : cases) {
        CityPlanResult r = PlanCity(DrawnTown(c.rows));
        EXPECT_FALSE(r.plan.has_value()) << c.what;
        EXPECT_EQ(r.refusal, c.refusal) << c.what;
        EXPECT_EQ(r.words, c.words) << c.what;
    }
}

TEST(CityPlan, RefusesTownDataThatIsNotSound) {
    TownData town = DrawnTown({"HRRP", "H..."});
    town.roads.pop_back();
    CityPlanResult r = PlanCity(town);
    EXPECT_FALSE(r.plan);
    EXPECT_EQ(r.refusal,
              "town cannot be ridden: the town is not sound: the road list does not match the road "
              "cells");
}

TEST(CityPlan, EveryBuildingBesideTheRoadsGetsADoorFacingIt) {
    CityPlanResult r = PlanCity(FixtureTown());
    ASSERT_TRUE(r.plan) << r.refusal;
    const CityPlan& plan = *r.plan;
    ASSERT_EQ(plan.buyers.size(), 7u);
    ASSERT_EQ(plan.shops.size(), 2u);
    ASSERT_EQ(plan.blocks.size(), 1u);
    EXPECT_EQ(plan.blocks[0].cell, (CityCell{2, 7}));  // behind the house at (2, 6)
    struct Door {
        CityCell building, road;
        int turn;
    };
    // Looked for in the order +z, +x, -z, -x; the turn points +z at the road.
    const Door buyers[] = {{{1, 1}, {1, 2}, 0},  {{2, 1}, {2, 2}, 0}, {{4, 3}, {4, 2}, 180},
                           {{4, 4}, {4, 5}, 0},  {{5, 4}, {5, 5}, 0}, {{2, 6}, {2, 5}, 180},
                           {{6, 6}, {6, 5}, 180}};
    for (size_t i = 0; i < plan.buyers.size(); ++i) {
        EXPECT_EQ(plan.buyers[i].building, buyers[i].building) << i;
        EXPECT_EQ(plan.buyers[i].road, buyers[i].road) << i;
        EXPECT_EQ(plan.buyers[i].turn, buyers[i].turn) << i;
    }
    EXPECT_EQ(plan.shops[0].building, (CityCell{4, 1}));
    EXPECT_EQ(plan.shops[0].turn, 0);
    EXPECT_EQ(plan.shops[1].building, (CityCell{3, 4}));
    EXPECT_EQ(plan.shops[1].road, (CityCell{3, 5}));
    // A door facing -x: a lone house west of a road.
    CityPlanResult west = PlanCity(DrawnTown({".....", ".HR..", ".PRH.", "..R..", "....."}));
    ASSERT_TRUE(west.plan) << west.refusal;
    EXPECT_EQ(west.plan->buyers[0].turn, 90);   // (1,1): road at +x
    EXPECT_EQ(west.plan->buyers[1].turn, -90);  // (3,2): road at -x
}

TEST(CityPlan, StreetPiecesJoinAsTheBuildersRoadTiles) {
    CityPlanResult r = PlanCity(FixtureTown());
    ASSERT_TRUE(r.plan);
    auto piece = [&](int x, int z) {
        for (const CityRoad& road : r.plan->roads)
            if (road.cell == CityCell{x, z}) return road.piece + " " + std::to_string(road.turn);
        return std::string("none");
    };
    EXPECT_EQ(piece(1, 2), "Corner 90");  // joins +x and +z
    EXPECT_EQ(piece(3, 2), "Straight 0");
    EXPECT_EQ(piece(7, 5), "ThreeWay 90");  // -x, +x and -z
    EXPECT_EQ(piece(8, 5), "DeadEnd 180");  // open to -x
    EXPECT_EQ(piece(1, 3), "Straight 90");
}

TEST(CityPlan, StartIsAMiddleRoadWithoutADoorAndEnemiesAreBornAway) {
    CityPlanResult r = PlanCity(FixtureTown());
    ASSERT_TRUE(r.plan);
    const CityPlan& plan = *r.plan;
    // The middle is (4.5, 3.5): (4,2), (5,2), (4,5) and (5,5) are as near, and of them only
    // (5,2) has no door in front.
    EXPECT_EQ(plan.start, (CityCell{5, 2}));
    // Four or more steps along the roads from the start, two or more from every door, and
    // straight: (1,3) is next to the door at (1,2), (1,5) a corner, (7,5) a three-way and
    // (8,5) a dead end.
    const std::vector<CityCell> birth{{1, 4}, {7, 4}};
    EXPECT_EQ(plan.birthPoints, birth);
}

TEST(CityPlan, BirthPointsKeepApartAlongALongStreet) {
    // A street of 20 cells with the start at one end: shops and houses at that end only.
    CityPlanResult r = PlanCity(
        DrawnTown({"HPH.................", "RRRRRRRRRRRRRRRRRRRR", "H..................."}));
    ASSERT_TRUE(r.plan) << r.refusal;
    ASSERT_GE(r.plan->birthPoints.size(), 2u);
    for (size_t i = 1; i < r.plan->birthPoints.size(); ++i)
        EXPECT_GE(r.plan->birthPoints[i].x - r.plan->birthPoints[i - 1].x, BirthSpacing);
}

TEST(CityPlan, ATownWithoutRoomForEnemiesBearsThemAtItsFarthestRoads) {
    CityPlanResult r = PlanCity(DrawnTown({"HPH", "RRR", "H.."}));
    ASSERT_TRUE(r.plan) << r.refusal;
    // Every road has a door; the middle one is the start, the two ends the farthest.
    EXPECT_EQ(r.plan->start, (CityCell{1, 1}));
    EXPECT_EQ(r.plan->birthPoints, (std::vector<CityCell>{{0, 1}, {2, 1}}));
}

}  // namespace

namespace {

// A town of random cells: roads, houses and specials scattered with no plan at all.
TownData ScatteredTown(uint32_t seed, int side) {
    std::vector<std::string> rows(size_t(side), std::string(size_t(side), '.'));
    for (auto& row : rows)
        for (char& c : row) {
            seed = seed * 1664525u + 1013904223u;
            uint32_t r = (seed >> 16) % 10;
            c = r < 4 ? 'R' : r < 6 ? 'H' : r < 7 ? 'P' : '.';
        }
    return DrawnTown(rows);
}

TEST(CityPlan, AnyTownIsRefusedWithAKnownReasonOrPlannedSoundly) {
    const std::string reasons[] = {
        "needs a road to ride on", "needs its roads joined into one network",
        "needs a special building beside a road", "needs two houses beside a road"};
    int planned = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        TownData town = seed % 2 ? ScatteredTown(seed, 3 + int(seed % 9))
                                 : RandomTown(seed, 8 + int(seed % 23));
        CityPlanResult r = PlanCity(town);
        if (!r.plan) {
            bool known = false;
            for (const std::string& why : reasons)
                known = known || r.refusal.find("town cannot be ridden: " + why) == 0;
            EXPECT_TRUE(known) << seed << ": " << r.refusal;
            continue;
        }
        ++planned;
        const CityPlan& plan = *r.plan;
        auto road = [&](CityCell c) { return town.At(c.x, c.z) == CellType::Road; };
        EXPECT_EQ(plan.roads.size(), town.roads.size()) << seed;
        EXPECT_TRUE(road(plan.start)) << seed;
        EXPECT_FALSE(plan.birthPoints.empty()) << seed;
        std::vector<CityCell> doorCells;
        for (const auto* doors : {&plan.shops, &plan.buyers})
            for (const CityDoor& d : *doors) {
                EXPECT_TRUE(road(d.road)) << seed;
                EXPECT_EQ(std::abs(d.road.x - d.building.x) + std::abs(d.road.z - d.building.z), 1)
                    << seed;
                doorCells.push_back(d.road);
            }
        auto isDoor = [&](CityCell c) {
            return std::find(doorCells.begin(), doorCells.end(), c) != doorCells.end();
        };
        // Enemies stand in front of a door only when every road but the start has one.
        bool freeRoad = false;
        for (const CityRoad& c : plan.roads)
            freeRoad = freeRoad || (!isDoor(c.cell) && c.cell != plan.start);
        for (CityCell b : plan.birthPoints) {
            EXPECT_TRUE(road(b)) << seed;
            if (plan.roads.size() > 1) {
                EXPECT_NE(b, plan.start) << seed;
            }
            if (freeRoad) {
                EXPECT_FALSE(isDoor(b)) << seed;
            }
        }
        EXPECT_GE(plan.buyers.size(), 2u) << seed;
        EXPECT_GE(plan.shops.size(), 1u) << seed;
    }
    // Every random town of the script can be ridden, and some scattered ones too.
    EXPECT_GT(planned, 150);
}

}  // namespace
