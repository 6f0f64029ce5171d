// The builder's grid: kinds, the road and special-structure lists, neighbour orders, random
// entries.
#include "builder/grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <stdexcept>
#include <vector>

#include "engine/random/random_source.h"

using Points = std::vector<Point>;
using Kinds = std::array<CellType, 4>;

// Each test builds its own small Grid, writes cells through Set and compares what the grid then
// reports with values worked out by hand or by a helper. Lists are compared as whole vectors, so
// order and repeated entries count as much as content. The neighbour tests cover corners, edges
// and one-cell-wide grids, where sides are missing. The random picks draw on RandomSource, which
// is seeded first so that a run can be repeated.
TEST(Grid, StartsEmptyWithEmptyLists) {
    Grid grid(4, 3);
    EXPECT_EQ(grid.Width(), 4);
    EXPECT_EQ(grid.Height(), 3);
    for (int x = 0; x < 4; ++x) {
        for (int z = 0; z < 3; ++z) EXPECT_EQ(grid(x, z), CellType::Empty);
    }
    EXPECT_TRUE(grid.RoadList().empty());
    EXPECT_TRUE(grid.SpecialStructureList().empty());
}

TEST(Grid, WritesKeepRoadAndSpecialListsInOrder) {
    Grid grid(5, 5);
    grid.Set(2, 3, CellType::Road);
    grid.Set(0, 1, CellType::Road);
    grid.Set(4, 4, CellType::SpecialStructure);
    EXPECT_EQ(grid(2, 3), CellType::Road);
    EXPECT_EQ(grid.RoadList(), (Points{{2, 3}, {0, 1}}));
    EXPECT_EQ(grid.SpecialStructureList(), (Points{{4, 4}}));

    grid.Set(1, 1, CellType::Structure);  // not in either list: nothing to drop
    EXPECT_EQ(grid.RoadList(), (Points{{2, 3}, {0, 1}}));

    // Only the entry of the written cell goes; (0, 1) stays and moves to the front.
    grid.Set(2, 3, CellType::Empty);
    EXPECT_EQ(grid(2, 3), CellType::Empty);
    EXPECT_EQ(grid.RoadList(), (Points{{0, 1}}));

    // Special structure over a road moves the cell from one list to the other.
    grid.Set(0, 1, CellType::SpecialStructure);
    EXPECT_TRUE(grid.RoadList().empty());
    EXPECT_EQ(grid.SpecialStructureList(), (Points{{4, 4}, {0, 1}}));
    grid.Set(4, 4, CellType::Road);
    EXPECT_EQ(grid.RoadList(), (Points{{4, 4}}));
    EXPECT_EQ(grid.SpecialStructureList(), (Points{{0, 1}}));

    // A second Road over a road adds a second entry; each other write drops one.
    grid.Set(4, 4, CellType::Road);
    EXPECT_EQ(grid.RoadList(), (Points{{4, 4}, {4, 4}}));
    grid.Set(4, 4, CellType::Structure);
    EXPECT_EQ(grid.RoadList(), (Points{{4, 4}}));
    grid.Set(1, 1, CellType::Road);
    // The cell is a Structure by now but still has one entry left over, so this write makes two
    // again, with (1, 1) between them.
    grid.Set(4, 4, CellType::Road);
    EXPECT_EQ(grid.RoadList(), (Points{{4, 4}, {1, 1}, {4, 4}}));
    grid.Set(4, 4, CellType::Empty);  // the first entry goes
    EXPECT_EQ(grid.RoadList(), (Points{{1, 1}, {4, 4}}));
    // The cell is already Empty, yet its left-over entry still goes: entries are dropped by point,
    // whatever kind the cell held before. The second write finds none left and must not touch (1,
    // 1).
    grid.Set(4, 4, CellType::Empty);
    grid.Set(4, 4, CellType::Empty);
    EXPECT_EQ(grid.RoadList(), (Points{{1, 1}}));
}

TEST(Grid, CellsOutsideFailAndAFailedWriteChangesNothing) {
    Grid grid(3, 2);
    grid.Set(2, 1, CellType::Road);
    // The last valid cell is (2, 1). The first four points each leave the grid on one side, the
    // fifth on two.
    for (auto [x, z] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {3, 2}}) {
        EXPECT_THROW(grid(x, z), std::out_of_range) << x << ", " << z;
        EXPECT_THROW(grid.Set(x, z, CellType::Road), std::out_of_range) << x << ", " << z;
        EXPECT_THROW(grid.Set(x, z, CellType::SpecialStructure), std::out_of_range);
    }
    // A write has to fail before it touches a list; otherwise these ten failed writes would leave
    // points here that no cell stands for.
    EXPECT_EQ(grid.RoadList(), (Points{{2, 1}}));
    EXPECT_TRUE(grid.SpecialStructureList().empty());
}

TEST(Grid, Walkability) {
    struct Case {
        CellType kind;
        // Expected answer both without the second argument and with false, which fixes its default
        // as false.
        bool walker;
        bool agent;
    };
    for (Case c : {Case{CellType::Empty, true, false},
                   {CellType::Road, true, true},
                   {CellType::Structure, false, false},
                   {CellType::SpecialStructure, false, false}}) {
        EXPECT_EQ(Grid::IsCellWakable(c.kind), c.walker) << int(c.kind);
        EXPECT_EQ(Grid::IsCellWakable(c.kind, false), c.walker) << int(c.kind);
        EXPECT_EQ(Grid::IsCellWakable(c.kind, true), c.agent) << int(c.kind);
    }
    // The path search adds this cost to a Manhattan estimate, which stays within the true
    // remaining cost only while a step costs at least 1.
    EXPECT_EQ(Grid(2, 2).GetCostOfEnteringCell(Point(1, 1)), 1.0f);
}

// On a 3 x 3 grid whose cell (x, z) has a distinct kind pattern, every cell's neighbours:
// the lists in the order left, right, down, up; the kinds array as left, up, right, down.
TEST(Grid, NeighbourOrdersAtCornersEdgesAndCentre) {
    Grid grid(3, 3);
    // Kind depends on the cell so that a wrong slot of the kinds array shows.
    auto kindOf = [](int x, int z) { return CellType((x + 2 * z) % 4); };
    for (int x = 0; x < 3; ++x) {
        // For example (1, 1) gets kind 3, its left neighbour (0, 1) kind 2 and its right neighbour
        // (2, 1) kind (2 + 2) % 4 = 0.
        for (int z = 0; z < 3; ++z) grid.Set(x, z, kindOf(x, z));
    }
    const CellType N = CellType::None;
    struct Case {
        Point cell;
        Points all;
    };
    // Down is z - 1 and up is z + 1. A side off the grid is left out and the rest close up: (0, 1)
    // has no left, so its list is right (1, 1), down (0, 0), up (0, 2).
    const Case cases[] = {
        {{0, 0}, {{1, 0}, {0, 1}}},
        {{2, 0}, {{1, 0}, {2, 1}}},
        {{0, 2}, {{1, 2}, {0, 1}}},
        {{2, 2}, {{1, 2}, {2, 1}}},
        {{1, 0}, {{0, 0}, {2, 0}, {1, 1}}},
        {{0, 1}, {{1, 1}, {0, 0}, {0, 2}}},
        {{2, 1}, {{1, 1}, {2, 0}, {2, 2}}},
        {{1, 2}, {{0, 2}, {2, 2}, {1, 1}}},
        {{1, 1}, {{0, 1}, {2, 1}, {1, 0}, {1, 2}}},
    };
    for (const Case& c : cases) {
        // A Point carries the grid's z in its Y.
        const int x = c.cell.X, z = c.cell.Y;
        SCOPED_TRACE(c.cell.ToString());
        EXPECT_EQ(grid.GetAllAdjacentCells(x, z), c.all);

        // Works out the expected kind from kindOf alone, so the grid's answers are not checked
        // against the grid itself.
        auto kindAt = [&](int dx, int dz) {
            Point n(x + dx, z + dz);
            bool in = n.X >= 0 && n.X < 3 && n.Y >= 0 && n.Y < 3;
            return in ? kindOf(n.X, n.Y) : N;
        };
        // Unlike the lists, the array keeps a slot for each side. For (2, 0) that is kind 1, kind
        // 0, None, None.
        EXPECT_EQ(grid.GetAllAdjacentCellTypes(x, z),
                  (Kinds{kindAt(-1, 0), kindAt(0, 1), kindAt(1, 0), kindAt(0, -1)}));

        // Filters keep the list order.
        Points walk, agent, structures;
        // The expected lists apply the rules of the Walkability test: Empty and Road for a walker,
        // Road alone for an agent.
        for (Point n : c.all) {
            CellType k = kindOf(n.X, n.Y);
            if (k == CellType::Empty || k == CellType::Road) walk.push_back(n);
            if (k == CellType::Road) agent.push_back(n);
            if (k == CellType::Structure) structures.push_back(n);
        }
        EXPECT_EQ(grid.GetWakableAdjacentCells(x, z, false), walk);
        EXPECT_EQ(grid.GetWakableAdjacentCells(x, z, true), agent);
        // The overload taking a Point is what the path search calls; it must agree with the one
        // above.
        EXPECT_EQ(grid.GetAdjacentCells(c.cell, false), walk);
        EXPECT_EQ(grid.GetAdjacentCells(c.cell, true), agent);
        EXPECT_EQ(grid.GetAdjacentCellsOfType(x, z, CellType::Structure), structures);
    }
    // The corner as written out: None, kind of (0, 1), kind of (1, 0), None.
    EXPECT_EQ(grid.GetAllAdjacentCellTypes(0, 0), (Kinds{N, kindOf(0, 1), kindOf(1, 0), N}));
}

TEST(Grid, SingleCellAndSingleRowNeighbours) {
    Grid one(1, 1);
    EXPECT_TRUE(one.GetAllAdjacentCells(0, 0).empty());
    const CellType N = CellType::None;
    EXPECT_EQ(one.GetAllAdjacentCellTypes(0, 0), (Kinds{N, N, N, N}));

    Grid row(3, 1);
    row.Set(2, 0, CellType::Road);
    EXPECT_EQ(row.GetAllAdjacentCells(1, 0), (Points{{0, 0}, {2, 0}}));
    // Left, up, right, down: a single row has nothing above or below, so None stands in slots 1
    // and 3.
    EXPECT_EQ(row.GetAllAdjacentCellTypes(1, 0), (Kinds{CellType::Empty, N, CellType::Road, N}));
    Grid column(1, 3);
    EXPECT_EQ(column.GetAllAdjacentCells(0, 1), (Points{{0, 0}, {0, 2}}));
}

TEST(Grid, NeighbourQueriesOfACellOutsideFailOnAnOutsideNeighbour) {
    Grid grid(3, 3);
    // The cells below and above (-1, 1) are outside as well, so reading their kinds throws.
    EXPECT_THROW(grid.GetWakableAdjacentCells(-1, 1, false), std::out_of_range);
    EXPECT_THROW(grid.GetAdjacentCellsOfType(1, 3, CellType::Empty), std::out_of_range);
    EXPECT_THROW(grid.GetAllAdjacentCellTypes(5, 5), std::out_of_range);
    // Beside the only row, every computed neighbour is inside.
    Grid row(3, 1);
    // The asked cell itself is not checked: its right neighbour (0, 0) is the one computed, and
    // that is a valid Empty cell.
    EXPECT_EQ(row.GetWakableAdjacentCells(-1, 0, false), (Points{{0, 0}}));
}

TEST(Grid, RandomPointsComeFromTheWholeList) {
    RandomSource::Seed(20240611);
    Grid grid(4, 4);
    // An empty list has no point to give, so the pick throws instead of returning a made-up one.
    EXPECT_THROW(grid.GetRandomRoadPoint(), std::invalid_argument);
    EXPECT_THROW(grid.GetRandomSpecialStructurePoint(), std::invalid_argument);

    grid.Set(3, 3, CellType::Road);
    grid.Set(0, 0, CellType::SpecialStructure);
    EXPECT_EQ(grid.GetRandomRoadPoint(), Point(3, 3));
    EXPECT_EQ(grid.GetRandomSpecialStructurePoint(), Point(0, 0));

    const Points roads = {{1, 0}, {2, 0}, {2, 1}};
    const Points specials = {{0, 3}, {1, 3}};
    for (Point p : roads) grid.Set(p.X, p.Y, CellType::Road);
    for (Point p : specials) grid.Set(p.X, p.Y, CellType::SpecialStructure);
    // Dropping the first entries leaves exactly the points of the two constants, in lists that
    // have shrunk from the front.
    grid.Set(3, 3, CellType::Empty);
    grid.Set(0, 0, CellType::Empty);

    std::set<std::pair<int, int>> roadSeen, specialSeen;
    // With a fair pick among three roads, the chance of missing one in 300 draws is about
    // (2/3)^300, which is negligible.
    for (int i = 0; i < 300; ++i) {
        Point r = grid.GetRandomRoadPoint();
        Point s = grid.GetRandomSpecialStructurePoint();
        // ASSERT ends the test at the first wrong point instead of reporting up to 300 of them.
        ASSERT_NE(std::find(roads.begin(), roads.end(), r), roads.end()) << r;
        ASSERT_NE(std::find(specials.begin(), specials.end(), s), specials.end()) << s;
        roadSeen.insert({r.X, r.Y});
        specialSeen.insert({s.X, s.Y});
    }
    // The last entries come up too.
    EXPECT_EQ(roadSeen.size(), roads.size());
    EXPECT_EQ(specialSeen.size(), specials.size());
    // This is index 2 of three entries; a pick whose upper bound is one short would stop at index
    // 1.
    EXPECT_TRUE(roadSeen.count({2, 1}));
    EXPECT_TRUE(specialSeen.count({1, 3}));
}
