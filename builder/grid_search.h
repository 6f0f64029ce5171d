// Shortest four-connected paths over the builder's grid, with fixed tie-breaks.
#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include "builder/grid.h"
#include "builder/point.h"

// A* with the Manhattan estimate; every step costs 1 and enters a walkable cell
// (Grid::IsCellWakable). Which of several equally short paths comes back is fixed, since the
// road drawing shows it: the open set hands out the cell of least priority (cost + estimate),
// among equal priorities the one that first entered the open set earliest; neighbours are
// visited left, right, down, up; a cheaper way to a queued cell updates it; the goal is
// recognised when it is taken from the open set.
class GridSearch {
public:
    // The path from the goal back to the start: first entry endPosition, last entry
    // startPosition, consecutive entries neighbours. Empty when no path exists; just the
    // start when start equals goal, whatever its kind. The start's own kind is not looked
    // at; the goal must be walkable. A start outside the grid fails with std::out_of_range
    // when one of its neighbours falls off the grid, as Grid::GetAdjacentCells does.
    //
    // Time about linear in the cells it touches. Works in buffers kept per thread, so once
    // a thread has searched a grid this large the only heap allocation is the returned path.
    static std::vector<Point> AStarSearch(const Grid& grid, Point startPosition, Point endPosition,
                                          bool isAgent = false);
    // The same path into `path` (cleared first), which keeps its room: a caller that keeps
    // the buffer searches without allocating.
    static void AStarSearch(const Grid& grid, Point startPosition, Point endPosition, bool isAgent,
                            std::vector<Point>& path);

    // The first entry of `list` whose priority in `distanceMap` is least. Throws
    // std::out_of_range for an empty list or an entry without a priority.
    static Point GetClosestVertex(const std::vector<Point>& list,
                                  const std::unordered_map<Point, float>& distanceMap);
    // |endPos.X - point.X| + |endPos.Y - point.Y|.
    static float ManhattanDiscance(Point endPos, Point point);
    // Follows parents from `endState` while it is present and has a parent entry:
    // [endState, its parent, ..., the point whose parent is none].
    static std::vector<Point> GeneratePath(
        const std::unordered_map<Point, std::optional<Point>>& parentMap,
        std::optional<Point> endState);
};
