// A* over the builder's grid: buckets by priority, ties by first entry into the open set.
#include "builder/grid_search.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

// Why buckets reproduce the plain open list exactly.
//
// The plain form keeps the open set as a list in insertion order, takes the first entry of
// least priority, removes the first entry equal to it, and appends a cell again (leaving the
// older entry in place) whenever a strictly cheaper way to it turns up. All entries of one
// cell share that cell's current priority, so the list hands out the cell whose *earliest*
// remaining entry comes first among the cells of least priority.
//
// Every step costs 1 and the Manhattan estimate changes by exactly 1 per step, so the
// estimate is consistent: priorities taken out never decrease, and a cell taken out already
// has its least cost. Hence a cell gets new entries only before it is first taken out, and
// until then its earliest entry is the one it made when it first entered the list. Entries
// left over after that are taken out later without effect (their neighbours cannot get
// cheaper, and the goal has ended the search already). So the cells expanded, and their
// order, are those of the key (priority, number of the cell's first entry), which is what
// this search orders by.
//
// A cell expanded at the least priority F has neighbours of priority F (a step toward the
// goal) or F + 2 (a step away), so only two buckets are ever open, and a cell that gets
// cheaper drops from F + 2 to F. A cell entering for the first time gets the next entry
// number, so each bucket's queue stays sorted by it; a cell that got cheaper keeps its older
// number and goes to the current bucket's small heap. An entry made at a cost its cell no
// longer has is stale and skipped; until some cell has got cheaper there are none.

namespace {

// The inner loop relies on these being inlined.
#if defined(__GNUC__)
#define TARVO_HOT_INLINE inline __attribute__((always_inline))
#define TARVO_HOT_LAMBDA __attribute__((always_inline))
#define TARVO_UNLIKELY(condition) __builtin_expect(bool(condition), 0)
#else
#define TARVO_HOT_INLINE inline
#define TARVO_HOT_LAMBDA
#define TARVO_UNLIKELY(condition) bool(condition)
#endif

// Where a cell was last reached from, kept in the low bits of its tag.
enum From : uint32_t { FromLeft = 0, FromRight = 1, FromDown = 2, FromUp = 3 };

constexpr uint32_t FromMask = 3;
constexpr int EntryShift = 2;

// A cell's state. `key` is the search's base minus the cell's cost. The base grows by more
// than any cost from one search to the next, so keys left by earlier searches lie below
// base - (largest cost) and nothing needs clearing between searches; and one comparison,
// key < base - cost, tells whether a step at `cost` does anything: it finds a cell not
// reached yet, or a cheaper way to a reached one.
struct CellState {
    uint32_t key;
    uint32_t tag;  // number of the cell's first entry into the open set << EntryShift | From
};

struct QueuedCell {
    uint32_t cell;  // index into the grid's framed storage; rows follow from it
    int32_t x;
    uint32_t cost;  // the cell's cost when it was queued
};

struct RequeuedCell {
    uint32_t tag;  // ordered by its entry number
    QueuedCell cell;
    // std::push_heap keeps the greatest on top; the earliest entry must be.
    bool operator<(const RequeuedCell& other) const { return tag > other.tag; }
};

// Storage kept between searches so that a search allocates nothing once warm.
struct Scratch {
    std::vector<CellState> cells;  // laid out like the grid's framed storage
    uint32_t base = 0;             // of the last search
    // The bucket queues. A cell enters a queue at most once per search, so a queue as long
    // as the grid has cells never fills up.
    std::vector<QueuedCell> queues[2];
    std::vector<RequeuedCell> heaps[2];
};

thread_local Scratch scratch;

// The open cells of one priority: a queue in entry order, consumed from `head`, and a heap
// of the cells that got cheaper. Held in locals of the search, so that the compiler keeps
// the queue's pointer and counts in registers.
struct Bucket {
    QueuedCell* data;
    uint32_t size;
    uint32_t head;
    std::vector<RequeuedCell>* heap;

    bool Empty() const { return head == size && heap->empty(); }
    void Clear() {
        size = 0;
        head = 0;
        heap->clear();
    }
};

template <bool IsAgent>
TARVO_HOT_INLINE bool Walkable(CellType kind) {
    if constexpr (IsAgent) {
        return kind == CellType::Road;
    } else {
        return kind == CellType::Empty || kind == CellType::Road;
    }
}

// Runs one search with its working values in locals. Returns the search's base when the
// goal was reached, with the states of the reached cells left in `s.cells` for the path to
// be read back; 0 when it was not. `kinds` is the grid's framed storage, whose border
// reads None, so no neighbour needs a bounds check.
template <bool IsAgent>
uint32_t Explore(Scratch& s, const CellType* kinds, int32_t width, int32_t height, Point start,
                 Point goal, const std::vector<Point>& outsideStartNeighbours) {
    const uint32_t frameRow = uint32_t(width) + 2;
    const uint32_t frameCells = frameRow * (uint32_t(height) + 2);
    auto indexOf = [&](int32_t x, int32_t y) {
        return (uint32_t(y) + 1) * frameRow + uint32_t(x) + 1;
    };
    const uint32_t goalCell = indexOf(goal.X, goal.Y);
    const int32_t goalX = goal.X;
    // Rows are told from indices: a cell is below the goal's row if its index is less than
    // the goal row's border cell, above it from the border cell of the row after on.
    const uint32_t goalRowStart = (uint32_t(goal.Y) + 1) * frameRow;
    const uint32_t aboveGoalRowStart = goalRowStart + frameRow;

    if (s.cells.size() < frameCells) s.cells.resize(frameCells, CellState{0, 0});
    // No cost reaches frameCells. Before the base runs past 32 bits, keys start again
    // from 0. The base is taken before the search begins, so even a search that ends in an
    // exception leaves no key the next one could take for its own.
    if (uint64_t(s.base) + 2 * uint64_t(frameCells) + 2 > UINT32_MAX) {
        for (CellState& c : s.cells) c = CellState{0, 0};
        s.base = 0;
    }
    const uint32_t base = s.base + frameCells + 1;
    const uint32_t reachedLow = base - frameCells;  // keys of this search are not below it
    s.base = base;
    CellState* const cells = s.cells.data();
    uint32_t nextEntry = 0;

    for (auto& queue : s.queues) {
        if (queue.size() < frameCells) queue.resize(frameCells);
    }
    s.heaps[0].clear();
    s.heaps[1].clear();
    Bucket current{s.queues[0].data(), 0, 0, &s.heaps[0]};  // cells of the least priority F
    Bucket next{s.queues[1].data(), 0, 0, &s.heaps[1]};     // cells of priority F + 2
    bool anyCheaper = false;  // whether a queued cell has got cheaper, leaving stale entries

    // Reaches neighbour cell i in column x at `cost` from direction `from`, if it is
    // walkable; `limit` is base - cost. `towardGoal` tells whether the step shortened the
    // estimate, which puts the cell in the current bucket rather than the next.
    auto reach = [&](uint32_t i, int32_t x, uint32_t cost, uint32_t limit, From from,
                     bool towardGoal) TARVO_HOT_LAMBDA {
        CellState& c = cells[i];
        if (c.key >= limit) return;  // reached already, and not cheaper this way
        if (TARVO_UNLIKELY(c.key >= reachedLow)) {
            // A cheaper way to a queued cell. Only a cell waiting at F + 2 can get cheaper,
            // and it gets F.
            assert(towardGoal);
            c = CellState{limit, (c.tag & ~FromMask) | from};
            anyCheaper = true;
            current.heap->push_back({c.tag, {i, x, cost}});
            std::push_heap(current.heap->begin(), current.heap->end());
            return;
        }
        // Not reached yet. A cell that cannot be entered (the border's None included) is
        // marked as reached at cost 0, so the next look at it reads no kind.
        if (!Walkable<IsAgent>(kinds[i])) {
            c.key = base;
            return;
        }
        c = CellState{limit, nextEntry++ << EntryShift | from};
        if (towardGoal) {
            current.data[current.size++] = {i, x, cost};
        } else {
            next.data[next.size++] = {i, x, cost};
        }
    };
    // Enters the walkable neighbours of q in the order left, right, down, up.
    auto expand = [&](const QueuedCell& q) TARVO_HOT_LAMBDA {
        const uint32_t i = q.cell;
        const int32_t x = q.x;
        const uint32_t cost = q.cost + 1;
        const uint32_t limit = base - cost;
        reach(i - 1, x - 1, cost, limit, FromRight, x > goalX);
        reach(i + 1, x + 1, cost, limit, FromLeft, x < goalX);
        reach(i - frameRow, x, cost, limit, FromUp, i >= aboveGoalRowStart);
        reach(i + frameRow, x, cost, limit, FromDown, i < goalRowStart);
    };
    auto stale = [&](const QueuedCell& q) { return cells[q.cell].key != base - q.cost; };

    if (start.X >= 0 && start.X < width && start.Y >= 0 && start.Y < height) {
        // Cost 0: no way back into the start can be cheaper.
        const QueuedCell q{indexOf(start.X, start.Y), start.X, 0};
        cells[q.cell] = CellState{base, nextEntry++ << EntryShift};
        expand(q);
    } else {
        nextEntry++;
        auto estimate = [&](Point p) {
            return std::llabs(int64_t(goal.X) - p.X) + std::llabs(int64_t(goal.Y) - p.Y);
        };
        for (Point n : outsideStartNeighbours) {
            const From from = n.X > start.X   ? FromLeft
                              : n.X < start.X ? FromRight
                              : n.Y > start.Y ? FromDown
                                              : FromUp;
            reach(indexOf(n.X, n.Y), n.X, 1, base - 1, from, estimate(n) < estimate(start));
        }
    }

    // The current bucket holds the priority of the start's estimate: if none of the start's
    // neighbours has it, the search begins with the next one.
    if (current.Empty()) std::swap(current, next);
    for (;;) {
        if (!anyCheaper) {
            // The common case: the queue hands out its cells in order, none stale.
            while (current.head < current.size) {
                const QueuedCell q = current.data[current.head++];
                if (q.cell == goalCell) return base;
                expand(q);
                if (TARVO_UNLIKELY(anyCheaper)) break;
            }
            if (anyCheaper) continue;
        } else {
            // The cell of earliest first entry that is not stale, from the queue or the heap.
            auto& heap = *current.heap;
            while (current.head < current.size && stale(current.data[current.head])) {
                ++current.head;
            }
            while (!heap.empty() && stale(heap.front().cell)) {
                std::pop_heap(heap.begin(), heap.end());
                heap.pop_back();
            }
            const bool inQueue = current.head < current.size;
            if (inQueue || !heap.empty()) {
                QueuedCell q;
                if (inQueue && (heap.empty() ||
                                cells[current.data[current.head].cell].tag < heap.front().tag)) {
                    q = current.data[current.head++];
                } else {
                    q = heap.front().cell;
                    std::pop_heap(heap.begin(), heap.end());
                    heap.pop_back();
                }
                if (q.cell == goalCell) return base;
                expand(q);
                continue;
            }
        }
        // The bucket is spent: move on to the next priority.
        current.Clear();
        std::swap(current, next);
        if (current.Empty()) return 0;
    }
}

// Whether every cell of the rectangle spanned by start and goal, the start itself aside,
// is walkable. If so, every cell of the rectangle has priority exactly the start's
// estimate and every cell outside it at least 2 more, so the search never leaves it, no
// cell in it gets cheaper, and what happens inside does not depend on anything outside:
// the path is the one of an empty grid, along the start's row to the goal's column, then
// along that column. Finding that out costs one pass over the rectangle and no search.
template <bool IsAgent>
bool OpenRectangle(const CellType* kinds, int32_t width, Point start, Point goal) {
    const size_t frameRow = size_t(width) + 2;
    const int32_t x0 = std::min(start.X, goal.X);
    const int32_t x1 = std::max(start.X, goal.X);
    const int32_t y0 = std::min(start.Y, goal.Y);
    const int32_t y1 = std::max(start.Y, goal.Y);
    const CellType* startKind = kinds + (size_t(start.Y) + 1) * frameRow + size_t(start.X) + 1;
    for (int32_t y = y0; y <= y1; ++y) {
        const CellType* row = kinds + (size_t(y) + 1) * frameRow + 1;
        // Counted rather than searched for, so that the compiler can vectorise the row.
        uint32_t blocked = 0;
        for (int32_t x = x0; x <= x1; ++x) {
            blocked += !Walkable<IsAgent>(row[x]);
        }
        if (y == start.Y) blocked -= !Walkable<IsAgent>(*startKind);
        if (blocked != 0) return false;
    }
    return true;
}

// The path of an empty grid, goal first.
void RowThenColumnPath(Point start, Point goal, std::vector<Point>& path) {
    path.reserve(size_t(std::abs(goal.X - start.X)) + size_t(std::abs(goal.Y - start.Y)) + 1);
    const int32_t dy = start.Y > goal.Y ? 1 : -1;
    for (int32_t y = goal.Y; y != start.Y; y += dy) path.emplace_back(goal.X, y);
    const int32_t dx = start.X > goal.X ? 1 : -1;
    for (int32_t x = goal.X; x != start.X; x += dx) path.emplace_back(x, start.Y);
    path.push_back(start);
}

}  // namespace

float GridSearch::ManhattanDiscance(Point endPos, Point point) {
    int64_t dx = std::llabs(int64_t(endPos.X) - int64_t(point.X));
    int64_t dy = std::llabs(int64_t(endPos.Y) - int64_t(point.Y));
    return float(dx + dy);
}

Point GridSearch::GetClosestVertex(const std::vector<Point>& list,
                                   const std::unordered_map<Point, float>& distanceMap) {
    if (list.empty()) throw std::out_of_range("GetClosestVertex: the list is empty");
    Point candidate = list.front();
    float least = distanceMap.at(candidate);
    for (const Point& p : list) {
        float priority = distanceMap.at(p);
        if (priority < least) {
            candidate = p;
            least = priority;
        }
    }
    return candidate;
}

std::vector<Point> GridSearch::GeneratePath(
    const std::unordered_map<Point, std::optional<Point>>& parentMap,
    std::optional<Point> endState) {
    std::vector<Point> path;
    while (endState) {
        auto it = parentMap.find(*endState);
        if (it == parentMap.end()) break;
        path.push_back(*endState);
        endState = it->second;
    }
    return path;
}

std::vector<Point> GridSearch::AStarSearch(const Grid& grid, Point startPosition, Point endPosition,
                                           bool isAgent) {
    std::vector<Point> path;
    AStarSearch(grid, startPosition, endPosition, isAgent, path);
    return path;
}

void GridSearch::AStarSearch(const Grid& grid, Point startPosition, Point endPosition, bool isAgent,
                             std::vector<Point>& path) {
    path.clear();
    if (startPosition == endPosition) {
        path.push_back(startPosition);
        return;
    }

    const int32_t width = grid._width;
    const int32_t height = grid._height;
    auto inside = [&](Point p) { return p.X >= 0 && p.X < width && p.Y >= 0 && p.Y < height; };

    // A start off the grid is unusual: the grid's own query decides about its neighbours and
    // throws as it does for any caller.
    std::vector<Point> outsideStartNeighbours;
    if (!inside(startPosition)) {
        outsideStartNeighbours = grid.GetAdjacentCells(startPosition, isAgent);
    }
    // A goal off the grid or not walkable never enters the open set.
    if (!inside(endPosition) ||
        !Grid::IsCellWakable(grid._grid[grid.Index(endPosition.X, endPosition.Y)], isAgent)) {
        return;
    }
    // The framed grid must fit the search's 32-bit indices, keys and entry numbers.
    if (grid._grid.size() >= (size_t(1) << (32 - EntryShift - 1))) {
        throw std::length_error("AStarSearch: the grid has more cells than a search can count");
    }

    const CellType* kinds = grid._grid.data();
    if (inside(startPosition) &&
        (isAgent ? OpenRectangle<true>(kinds, width, startPosition, endPosition)
                 : OpenRectangle<false>(kinds, width, startPosition, endPosition))) {
        RowThenColumnPath(startPosition, endPosition, path);
        return;
    }

    Scratch& s = scratch;
    const uint32_t base = isAgent ? Explore<true>(s, kinds, width, height, startPosition,
                                                  endPosition, outsideStartNeighbours)
                                  : Explore<false>(s, kinds, width, height, startPosition,
                                                   endPosition, outsideStartNeighbours);
    if (base == 0) return;

    // Back from the goal along the directions each cell was last reached from.
    auto state = [&](Point p) -> const CellState& { return s.cells[grid.Index(p.X, p.Y)]; };
    path.reserve(size_t(base - state(endPosition).key) + 1);
    for (Point p = endPosition; p != startPosition;) {
        path.push_back(p);
        switch (state(p).tag & FromMask) {
            case FromLeft:
                --p.X;
                break;
            case FromRight:
                ++p.X;
                break;
            case FromDown:
                --p.Y;
                break;
            default:
                ++p.Y;
                break;
        }
    }
    path.push_back(startPosition);
}
