// Path search over the builder's grid: the paths it picks, unreachable goals, the helpers.
#include "builder/grid_search.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/builder/literal_grid_search.h"

using Points = std::vector<Point>;

namespace {

// Sets the cells to any kind, overwriting what was there, so with Road it also opens cells that an
// earlier call closed.
void Block(Grid& grid, std::initializer_list<Point> cells, CellType kind = CellType::Structure) {
    for (Point p : cells) grid.Set(p.X, p.Y, kind);
}

}  // namespace

TEST(GridSearch, EmptyGridPathRunsAlongTheStartRowThenTheGoalColumn) {
    Grid grid(5, 5);
    // Paths are listed goal first. From (0, 0) the walk goes along z = 0 to x = 2, then up that
    // column.
    EXPECT_EQ(GridSearch::AStarSearch(grid, {0, 0}, {2, 2}),
              (Points{{2, 2}, {2, 1}, {2, 0}, {1, 0}, {0, 0}}));
    // Swapping the ends does not reverse the path: the walk now follows row z = 2 first, so it
    // turns at (0, 2) and not at (2, 0).
    EXPECT_EQ(GridSearch::AStarSearch(grid, {2, 2}, {0, 0}),
              (Points{{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}}));

    // Every pair on a non-square grid.
    Grid wide(6, 4);
    for (int sx = 0; sx < 6; ++sx) {
        for (int sz = 0; sz < 4; ++sz) {
            for (int gx = 0; gx < 6; ++gx) {
                for (int gz = 0; gz < 4; ++gz) {
                    Points expected;  // goal first
                    // The expected path is built backwards: down the goal's column until just
                    // before the start's row, then along that row until just before the start,
                    // which is added last. For (0, 0) to (2, 2) the loops give (2, 2), (2, 1) and
                    // then (2, 0), (1, 0). With start equal to goal both loops are empty and one
                    // point remains.
                    for (int z = gz; z != sz; z += (sz > gz ? 1 : -1)) expected.emplace_back(gx, z);
                    for (int x = gx; x != sx; x += (sx > gx ? 1 : -1)) expected.emplace_back(x, sz);
                    expected.emplace_back(sx, sz);
                    ASSERT_EQ(GridSearch::AStarSearch(wide, {sx, sz}, {gx, gz}), expected)
                        << "from " << Point(sx, sz) << " to " << Point(gx, gz);
                }
            }
        }
    }
}

TEST(GridSearch, AroundAnObstacleThePathIsTheFirstOfTheEqualOnes) {
    Grid grid(3, 3);
    // With the middle closed, the ways through (2, 0) and (0, 2) both take four steps. The choice
    // between them must stay fixed, and it is the one that leaves along x.
    Block(grid, {{1, 1}});
    EXPECT_EQ(GridSearch::AStarSearch(grid, {0, 0}, {2, 2}),
              (Points{{2, 2}, {2, 1}, {2, 0}, {1, 0}, {0, 0}}));
    // Closing (1, 0) as well leaves a single way, round the far side: six steps to a goal two
    // cells away.
    Block(grid, {{1, 0}});
    EXPECT_EQ(GridSearch::AStarSearch(grid, {0, 0}, {2, 0}),
              (Points{{2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 0}}));
}

TEST(GridSearch, StartEqualToGoalIsTheStartWhateverItsKind) {
    Grid grid(3, 3);
    Block(grid, {{1, 1}});
    EXPECT_EQ(GridSearch::AStarSearch(grid, {1, 1}, {1, 1}), (Points{{1, 1}}));
    EXPECT_EQ(GridSearch::AStarSearch(grid, {1, 1}, {1, 1}, true), (Points{{1, 1}}));
    // This point lies off the 3 x 3 grid, so equal ends have to be settled before the cell or its
    // neighbours are looked up.
    EXPECT_EQ(GridSearch::AStarSearch(grid, {7, -2}, {7, -2}), (Points{{7, -2}}));
}

TEST(GridSearch, AStartOnABlockedCellIsLeftButAGoalMustBeWalkable) {
    Grid grid(4, 1);
    // Walkability is asked of the cells a path enters. The start is never entered, so closing (0,
    // 0) does no harm, while closing (3, 0) makes that goal unreachable.
    Block(grid, {{0, 0}, {3, 0}});
    EXPECT_EQ(GridSearch::AStarSearch(grid, {0, 0}, {2, 0}), (Points{{2, 0}, {1, 0}, {0, 0}}));
    EXPECT_TRUE(GridSearch::AStarSearch(grid, {1, 0}, {3, 0}).empty());
    Block(grid, {{3, 0}}, CellType::SpecialStructure);
    EXPECT_TRUE(GridSearch::AStarSearch(grid, {1, 0}, {3, 0}).empty());
    Block(grid, {{3, 0}}, CellType::Road);
    EXPECT_EQ(GridSearch::AStarSearch(grid, {1, 0}, {3, 0}), (Points{{3, 0}, {2, 0}, {1, 0}}));
}

TEST(GridSearch, EnclosedGoalGivesAnEmptyPath) {
    Grid grid(6, 6);
    // These two calls close the four side neighbours of (3, 3) and leave its diagonals open, so a
    // search that stepped diagonally would wrongly get in. The mix of kinds shows that a
    // SpecialStructure closes a cell too.
    Block(grid, {{2, 3}, {4, 3}, {3, 2}});
    Block(grid, {{3, 4}}, CellType::SpecialStructure);
    EXPECT_TRUE(GridSearch::AStarSearch(grid, {0, 0}, {3, 3}).empty());
    // The grid's edge encloses too.
    Block(grid, {{1, 5}, {0, 4}});
    // The corner (0, 5) has two neighbours on the grid, and both are now closed.
    EXPECT_TRUE(GridSearch::AStarSearch(grid, {5, 0}, {0, 5}).empty());
    // A goal off the grid is never reached.
    EXPECT_TRUE(GridSearch::AStarSearch(grid, {0, 0}, {6, 0}).empty());
    EXPECT_TRUE(GridSearch::AStarSearch(grid, {0, 0}, {-1, 0}).empty());
    // The start enclosed.
    EXPECT_TRUE(GridSearch::AStarSearch(grid, {3, 3}, {0, 0}).empty());
    // The same search afterwards on the open part still works (buffers are reused).
    EXPECT_EQ(GridSearch::AStarSearch(grid, {0, 0}, {1, 1}), (Points{{1, 1}, {1, 0}, {0, 0}}));
}

TEST(GridSearch, AnAgentWalksOnRoadsOnly) {
    Grid grid(4, 3);
    // A road along the bottom row and up the right column; the start is off the road.
    Block(grid, {{1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}}, CellType::Road);
    // The start is Empty ground, which an agent may leave but not enter; (1, 0) beside it is road.
    EXPECT_EQ(GridSearch::AStarSearch(grid, {0, 0}, {3, 2}, true),
              (Points{{3, 2}, {3, 1}, {3, 0}, {2, 0}, {1, 0}, {0, 0}}));
    // The goal is Empty, so an agent cannot enter it, though a walker could.
    EXPECT_TRUE(GridSearch::AStarSearch(grid, {1, 0}, {0, 2}, true).empty());
    // Here the start touches no road: (0, 1) and (1, 2) are both Empty, so the agent cannot take a
    // first step.
    EXPECT_TRUE(GridSearch::AStarSearch(grid, {0, 2}, {1, 0}, true).empty());
    // A walker crosses roads and empty ground alike and takes the straight way.
    EXPECT_EQ(GridSearch::AStarSearch(grid, {0, 0}, {3, 2}),
              (Points{{3, 2}, {3, 1}, {3, 0}, {2, 0}, {1, 0}, {0, 0}}));
    EXPECT_EQ(GridSearch::AStarSearch(grid, {0, 2}, {3, 2}),
              (Points{{3, 2}, {2, 2}, {1, 2}, {0, 2}}));
}

TEST(GridSearch, StartOffTheGridBehavesAsTheGridQueryDoes) {
    Grid row(3, 1);
    // The start off the grid is kept as the last entry of the path, since (0, 0) is next to it.
    const Points expected = {{2, 0}, {1, 0}, {0, 0}, {-1, 0}};
    EXPECT_EQ(GridSearch::AStarSearch(row, {-1, 0}, {2, 0}), expected);
    // The plain search gives the same answer, so this is behaviour the fast one has to keep.
    literal::LiteralSearch reference;
    EXPECT_EQ(reference.Run(row, {-1, 0}, {2, 0}), expected);
    EXPECT_TRUE(GridSearch::AStarSearch(row, {-1, 0}, {-1, 1}).empty());

    // On this grid a start one cell outside throws, unlike on the 3 x 1 row. The second case has
    // its goal off the grid as well and must still throw, not return an empty path.
    Grid square(3, 3);
    EXPECT_THROW(GridSearch::AStarSearch(square, {-1, 1}, {2, 2}), std::out_of_range);
    EXPECT_THROW(GridSearch::AStarSearch(square, {1, 3}, {5, 5}), std::out_of_range);
    EXPECT_THROW(reference.Run(square, {-1, 1}, {2, 2}), std::out_of_range);
}

TEST(GridSearch, ClosestVertexIsTheFirstOfStrictlyLeastPriority) {
    std::unordered_map<Point, float> priority = {
        {{0, 0}, 5}, {{1, 0}, 3}, {{2, 0}, 3}, {{3, 0}, 4}, {{4, 0}, 2}};
    // (2, 0) and (1, 0) tie at 3, and a later equal does not replace the one held, so the order of
    // the list decides. The next check turns the order round and gets (1, 0).
    EXPECT_EQ(GridSearch::GetClosestVertex({{0, 0}, {2, 0}, {1, 0}, {3, 0}}, priority),
              Point(2, 0));
    EXPECT_EQ(GridSearch::GetClosestVertex({{1, 0}, {2, 0}}, priority), Point(1, 0));
    // A repeated point does no harm, and the least priority, 2, is found in the last place.
    EXPECT_EQ(GridSearch::GetClosestVertex({{0, 0}, {3, 0}, {0, 0}, {4, 0}}, priority),
              Point(4, 0));
    EXPECT_EQ(GridSearch::GetClosestVertex({{0, 0}}, priority), Point(0, 0));
    EXPECT_THROW(GridSearch::GetClosestVertex({}, priority), std::out_of_range);
    // A point without a priority throws; it must not count as 0, which would make it the closest.
    EXPECT_THROW(GridSearch::GetClosestVertex({{0, 0}, {9, 9}}, priority), std::out_of_range);
}

TEST(GridSearch, ManhattanAndPathHelpers) {
    EXPECT_EQ(GridSearch::ManhattanDiscance({2, 2}, {0, 0}), 4.0f);
    // Differences are taken as absolute values per axis: 5 for x from -3 to 2, and 5 for y from 1
    // to -4.
    EXPECT_EQ(GridSearch::ManhattanDiscance({-3, 1}, {2, -4}), 10.0f);
    EXPECT_EQ(GridSearch::ManhattanDiscance({5, 5}, {5, 5}), 0.0f);

    // An entry with no parent marks the start of a path. From (1, 1) the walk goes to (1, 0), then
    // (0, 0), and stops there. An end point that has no entry gives an empty path.
    std::unordered_map<Point, std::optional<Point>> parents = {
        {{0, 0}, std::nullopt}, {{1, 0}, Point(0, 0)}, {{1, 1}, Point(1, 0)}};
    EXPECT_EQ(GridSearch::GeneratePath(parents, Point(1, 1)), (Points{{1, 1}, {1, 0}, {0, 0}}));
    EXPECT_EQ(GridSearch::GeneratePath(parents, Point(0, 0)), (Points{{0, 0}}));
    EXPECT_TRUE(GridSearch::GeneratePath(parents, Point(4, 4)).empty());
    EXPECT_TRUE(GridSearch::GeneratePath(parents, std::nullopt).empty());
    // A parent without an entry of its own ends the path before it.
    parents[{2, 2}] = Point(7, 7);
    EXPECT_EQ(GridSearch::GeneratePath(parents, Point(2, 2)), (Points{{2, 2}}));
}
