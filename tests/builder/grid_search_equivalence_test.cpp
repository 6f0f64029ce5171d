// The fast path search against the plain one: every small grid exhaustively, and many random
// grids of every size up to 128 x 128, with no difference allowed.
#include <gtest/gtest.h>

#include <deque>
#include <iostream>
#include <random>
#include <sstream>
#include <string>

#include "builder/grid_search.h"
#include "tests/builder/literal_grid_search.h"

namespace {

using Points = std::vector<Point>;

std::string Describe(const Grid& grid, Point start, Point goal, bool isAgent) {
    std::ostringstream out;
    out << grid.Width() << " x " << grid.Height() << " from " << start << " to " << goal
        << (isAgent ? " (agent)" : "") << ", rows from z = " << grid.Height() - 1 << " down:\n";
    for (int z = grid.Height() - 1; z >= 0; --z) {
        for (int x = 0; x < grid.Width(); ++x) out << ".RSP"[int(grid(x, z))];
        out << '\n';
    }
    return out.str();
}

// Steps from start to goal by breadth-first search, -1 when unreachable: an independent
// check that both searches return shortest paths.
int ShortestLength(const Grid& grid, Point start, Point goal, bool isAgent) {
    if (start == goal) return 0;
    const int w = grid.Width(), h = grid.Height();
    if (goal.X < 0 || goal.X >= w || goal.Y < 0 || goal.Y >= h) return -1;
    std::vector<int> dist(size_t(w) * h, -1);
    std::deque<Point> queue;
    for (Point n : grid.GetAdjacentCells(start, isAgent)) {
        if (dist[n.Y * w + n.X] < 0) {
            dist[n.Y * w + n.X] = 1;
            queue.push_back(n);
        }
    }
    while (!queue.empty()) {
        Point p = queue.front();
        queue.pop_front();
        if (p == goal) return dist[p.Y * w + p.X];
        for (Point n : grid.GetAdjacentCells(p, isAgent)) {
            if (dist[n.Y * w + n.X] < 0 && n != start) {
                dist[n.Y * w + n.X] = dist[p.Y * w + p.X] + 1;
                queue.push_back(n);
            }
        }
    }
    return -1;
}

struct Tally {
    long searches = 0;
    long found = 0;
    long requeued = 0;    // searches in which the plain form queued a cell a second time
    long takenAgain = 0;  // searches in which it took a cell out a second time
    long differences = 0;
    long blockedStart = 0;  // searches whose start cell is not walkable
    long blockedGoal = 0;   // searches whose goal cell is not walkable
    // Searches whose rectangle from start to goal is walkable but for the start: the fast
    // search answers those without searching, so both kinds must come up often.
    long openRectangle = 0;
};

bool OpenRectangle(const Grid& grid, Point start, Point goal, bool isAgent) {
    for (int z = std::min(start.Y, goal.Y); z <= std::max(start.Y, goal.Y); ++z) {
        for (int x = std::min(start.X, goal.X); x <= std::max(start.X, goal.X); ++x) {
            if (Point(x, z) != start && !Grid::IsCellWakable(grid(x, z), isAgent)) return false;
        }
    }
    return true;
}

// Compares one search; reports the first few differences in full.
template <class Reference>
void Compare(Reference& reference, const Grid& grid, Point start, Point goal, bool isAgent,
             Tally& tally, bool checkLength = false) {
    Points expected = reference.Run(grid, start, goal, isAgent);
    Points actual = GridSearch::AStarSearch(grid, start, goal, isAgent);
    ++tally.searches;
    if (!expected.empty()) ++tally.found;
    auto blocked = [&](Point p) {
        bool inside = p.X >= 0 && p.X < grid.Width() && p.Y >= 0 && p.Y < grid.Height();
        return inside && !Grid::IsCellWakable(grid(p.X, p.Y), isAgent);
    };
    if (blocked(start)) ++tally.blockedStart;
    if (blocked(goal)) ++tally.blockedGoal;
    if (start != goal && OpenRectangle(grid, start, goal, isAgent)) ++tally.openRectangle;
    if (reference.requeued) ++tally.requeued;
    if (reference.takenAgain) ++tally.takenAgain;
    if (actual != expected) {
        if (++tally.differences <= 3) {
            ADD_FAILURE() << "paths differ: " << expected.size() << " entries expected, "
                          << actual.size() << " returned, on "
                          << Describe(grid, start, goal, isAgent);
        }
        return;
    }
    if (checkLength) {
        int shortest = ShortestLength(grid, start, goal, isAgent);
        if (int(expected.size()) - 1 != shortest && ++tally.differences <= 3) {
            ADD_FAILURE() << "not a shortest path: " << expected.size() - 1 << " steps, "
                          << shortest << " possible, on " << Describe(grid, start, goal, isAgent);
        }
    }
}

// Every obstacle pattern of every grid up to `maxSide` on a side, every start and goal.
// Walkability is all the search looks at, so two kinds per pattern cover every case;
// `isAgent` picks which two.
template <class Reference>
Tally Exhaustive(int minCells, int maxCells, bool isAgent) {
    Reference reference;
    Tally tally;
    const CellType open = isAgent ? CellType::Road : CellType::Empty;
    const CellType blocked = isAgent ? CellType::Empty : CellType::Structure;
    for (int w = 1; w <= 4; ++w) {
        for (int h = 1; h <= 4; ++h) {
            const int cells = w * h;
            if (cells < minCells || cells > maxCells) continue;
            Grid grid(w, h);
            for (uint32_t pattern = 0; pattern < (1u << cells); ++pattern) {
                for (int i = 0; i < cells; ++i) {
                    grid.Set(i % w, i / w, (pattern >> i) & 1 ? blocked : open);
                }
                for (int s = 0; s < cells; ++s) {
                    for (int g = 0; g < cells; ++g) {
                        Compare(reference, grid, {s % w, s / w}, {g % w, g / w}, isAgent, tally);
                    }
                }
            }
        }
    }
    return tally;
}

struct RandomSet {
    int count;
    int minSide;
    int maxSide;
    uint64_t seed;
};

// Random grids: obstacle densities from none to past the point where open ground falls
// apart, walls with gaps, enclosed goals, blocked starts and goals, corner-to-corner runs.
template <class Reference>
Tally RandomGrids(RandomSet set) {
    std::mt19937_64 rng(set.seed);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto chance = [&](double p) { return std::bernoulli_distribution(p)(rng); };
    // A few obstacles on open ground leave the rectangle from start to goal open or not
    // by a single cell.
    const double densities[] = {0.0, 0.002, 0.01, 0.05, 0.15, 0.25, 0.33, 0.4, 0.5};
    Reference reference;
    Tally tally;
    for (int i = 0; i < set.count; ++i) {
        const int w = uniform(set.minSide, set.maxSide);
        const int h = uniform(set.minSide, set.maxSide);
        const bool isAgent = chance(0.15);
        const double density = densities[uniform(0, std::size(densities) - 1)];
        // An agent needs roads: most of its open ground is road then.
        const double roadShare = isAgent ? 0.9 : 0.3;
        Grid grid(w, h);
        for (int z = 0; z < h; ++z) {
            for (int x = 0; x < w; ++x) {
                CellType kind;
                if (chance(density)) {
                    kind = chance(0.8) ? CellType::Structure : CellType::SpecialStructure;
                } else {
                    kind = chance(roadShare) ? CellType::Road : CellType::Empty;
                }
                grid.Set(x, z, kind);
            }
        }
        if (chance(0.2)) {
            // Walls across the grid with one gap each make long detours and requeued cells.
            const int walls = uniform(1, 4);
            for (int k = 0; k < walls; ++k) {
                const bool vertical = chance(0.5);
                const int line = vertical ? uniform(0, w - 1) : uniform(0, h - 1);
                const int gap = vertical ? uniform(0, h - 1) : uniform(0, w - 1);
                const int length = vertical ? h : w;
                for (int t = 0; t < length; ++t) {
                    if (t == gap) continue;
                    if (vertical) {
                        grid.Set(line, t, CellType::Structure);
                    } else {
                        grid.Set(t, line, CellType::Structure);
                    }
                }
            }
        }
        Point start(uniform(0, w - 1), uniform(0, h - 1));
        Point goal(uniform(0, w - 1), uniform(0, h - 1));
        const int layout = uniform(0, 9);
        if (layout == 0) {
            start = {0, 0};
            goal = {w - 1, h - 1};
        } else if (layout == 1) {
            start = {w - 1, 0};
            goal = {0, h - 1};
        }
        const CellType walk = isAgent ? CellType::Road : CellType::Empty;
        if (chance(0.6)) grid.Set(start.X, start.Y, walk);
        if (chance(0.8)) grid.Set(goal.X, goal.Y, walk);
        if (chance(0.07)) {
            // Enclose the goal: its open neighbours are closed off.
            for (Point n : grid.GetAllAdjacentCells(goal.X, goal.Y)) {
                if (n != start) grid.Set(n.X, n.Y, CellType::Structure);
            }
        }
        Compare(reference, grid, start, goal, isAgent, tally, /*checkLength=*/true);
    }
    return tally;
}

void ReportAndCheck(const Tally& t) {
    EXPECT_EQ(t.differences, 0);
    std::cout << "  " << t.searches << " searches, " << t.found << " with a path, " << t.requeued
              << " with a cell requeued, " << t.takenAgain << " with a cell taken out twice, "
              << t.blockedStart << " from a blocked start, " << t.blockedGoal
              << " to a blocked goal, " << t.openRectangle << " with an open rectangle\n";
    EXPECT_GT(t.openRectangle, t.searches / 100);
    EXPECT_LT(t.openRectangle, t.searches - t.searches / 100);
}

// The plain form on hash maps where it is quick enough, on arrays for the bulk.
using HashMaps = literal::LiteralSearch;
using Arrays = literal::DenseLiteralSearch;

}  // namespace

TEST(GridSearchMatchesPlainForm, EveryGridUpToThreeByThree) {
    for (bool isAgent : {false, true}) {
        Tally t = Exhaustive<HashMaps>(1, 9, isAgent);
        ReportAndCheck(t);
        EXPECT_GT(t.found, 0);
    }
}

TEST(GridSearchMatchesPlainForm, EveryGridOfTenToTwelveCells) {
    for (bool isAgent : {false, true}) {
        Tally t = Exhaustive<HashMaps>(10, 12, isAgent);
        ReportAndCheck(t);
        EXPECT_GT(t.requeued, 0);
    }
}

TEST(GridSearchMatchesPlainForm, EveryFourByFourGrid) {
    Tally t = Exhaustive<Arrays>(16, 16, false);
    ReportAndCheck(t);
    EXPECT_EQ(t.searches, (1L << 16) * 256);
}

TEST(GridSearchMatchesPlainForm, RandomSmallGrids) {
    Tally t = RandomGrids<HashMaps>({40000, 2, 31, 1});
    ReportAndCheck(t);
    EXPECT_GT(t.found, t.searches / 4);
    EXPECT_GT(t.searches - t.found, t.searches / 20);
    EXPECT_GT(t.requeued, t.searches / 50);
    EXPECT_GT(t.blockedStart, t.searches / 100);
    EXPECT_GT(t.blockedGoal, t.searches / 100);
}

TEST(GridSearchMatchesPlainForm, RandomMediumGrids) {
    Tally t = RandomGrids<Arrays>({25000, 32, 64, 2});
    ReportAndCheck(t);
    EXPECT_GT(t.found, t.searches / 4);
    EXPECT_GT(t.requeued, t.searches / 50);
    EXPECT_GT(t.blockedStart, t.searches / 100);
    EXPECT_GT(t.blockedGoal, t.searches / 100);
}

TEST(GridSearchMatchesPlainForm, RandomLargeGrids) {
    Tally t = RandomGrids<Arrays>({6000, 65, 128, 3});
    ReportAndCheck(t);
    EXPECT_GT(t.found, t.searches / 4);
    EXPECT_GT(t.requeued, t.searches / 50);
    EXPECT_GT(t.blockedStart, t.searches / 100);
    EXPECT_GT(t.blockedGoal, t.searches / 100);
}
