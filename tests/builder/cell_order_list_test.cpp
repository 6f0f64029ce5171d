// The grid's road and special-structure lists against plain lists kept alongside: appends in
// order, removal of the first equal entry, duplicates, reads between the writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "builder/grid.h"

namespace {

void Write(std::vector<Point>& list, Point p, bool add) {
    if (add) {
        list.push_back(p);
    } else if (auto it = std::find(list.begin(), list.end(), p); it != list.end()) {
        list.erase(it);
    }
}

TEST(CellOrderList, RandomWritesKeepThePlainListsOrder) {
    const CellType kinds[] = {CellType::Empty, CellType::Road, CellType::Structure,
                              CellType::SpecialStructure};
    // Reads every write, every tenth, or only at the end: holes are closed at different times.
    for (int readEvery : {1, 10, 100000}) {
        for (uint32_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", read every " << readEvery);
            std::mt19937 rng(seed);
            Grid grid(6, 5);
            std::vector<Point> roads, special;
            for (int i = 0; i < 3000; ++i) {
                // Mostly the last cells written, as a drawn road is removed and laid again.
                Point p(int(rng() % 6), int(rng() % 5));
                CellType kind = kinds[rng() % 4];
                grid.Set(p.X, p.Y, kind);
                Write(roads, p, kind == CellType::Road);
                Write(special, p, kind == CellType::SpecialStructure);
                if (i % readEvery == 0) {
                    ASSERT_EQ(grid.RoadList(), roads) << "after write " << i;
                    ASSERT_EQ(grid.SpecialStructureList(), special) << "after write " << i;
                }
            }
            EXPECT_EQ(grid.RoadList(), roads);
            EXPECT_EQ(grid.SpecialStructureList(), special);
        }
    }
}

TEST(CellOrderList, ALongListLosesItsLatestEntriesAndTakesThemBackInTheNewOrder) {
    // A committed network, then a drawn road removed and laid again in another order.
    Grid grid(40, 40);
    std::vector<Point> expected;
    for (int x = 0; x < 40; ++x) {
        grid.Set(x, 20, CellType::Road);
        expected.emplace_back(x, 20);
    }
    for (int round = 0; round < 3; ++round) {
        for (int z = 0; z < 20; ++z) grid.Set(5 + round, z, CellType::Road);
        for (int z = 0; z < 20; ++z) grid.Set(5 + round, z, CellType::Empty);
    }
    grid.Set(3, 20, CellType::Structure);  // a committed road in the middle goes
    expected.erase(expected.begin() + 3);
    for (int z = 19; z >= 0; --z) {
        grid.Set(9, z, CellType::Road);
        expected.emplace_back(9, z);
    }
    EXPECT_EQ(grid.RoadList(), expected);
}

}  // namespace
