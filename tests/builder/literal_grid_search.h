// The grid path search in its plain form (list as open set, linear pick and removal): the
// reference the fast search is compared with, in the tests and in the benchmark.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "builder/grid.h"
#include "builder/point.h"

namespace literal {

inline float Manhattan(Point a, Point b) {
    return float(std::abs(a.X - b.X) + std::abs(a.Y - b.Y));
}

// A map from points to values on the standard hash map: the form the search is written for.
template <class T>
class HashPointMap {
public:
    void Reset(const Grid&) { _map.clear(); }
    size_t count(Point p) const { return _map.count(p); }
    const T& at(Point p) const { return _map.at(p); }
    T& operator[](Point p) { return _map[p]; }

private:
    std::unordered_map<Point, T> _map;
};

// The same map with the grid's cells in an array (points off the grid, only ever the start,
// in a hash map): the same answers several times faster, so the tests can compare more grids.
template <class T>
class DensePointMap {
public:
    void Reset(const Grid& grid) {
        _width = grid.Width();
        _height = grid.Height();
        _values.assign(size_t(_width) * size_t(_height), T{});
        _present.assign(_values.size(), 0);
        _outside.clear();
    }
    size_t count(Point p) const { return Inside(p) ? _present[Index(p)] : _outside.count(p); }
    const T& at(Point p) const {
        if (!Inside(p)) return _outside.at(p);
        if (!_present[Index(p)]) throw std::out_of_range("DensePointMap: no such key");
        return _values[Index(p)];
    }
    T& operator[](Point p) {
        if (!Inside(p)) return _outside[p];
        _present[Index(p)] = 1;
        return _values[Index(p)];
    }

private:
    bool Inside(Point p) const { return p.X >= 0 && p.X < _width && p.Y >= 0 && p.Y < _height; }
    size_t Index(Point p) const { return size_t(p.Y) * size_t(_width) + size_t(p.X); }

    int _width = 0;
    int _height = 0;
    std::vector<T> _values;
    std::vector<char> _present;
    std::unordered_map<Point, T> _outside;
};

// Working state, kept between calls only so that repeated runs skip re-growing the maps.
// `Counting` adds the counts below, which cost a map of their own.
template <template <class> class Map, bool Counting = true>
struct BasicLiteralSearch {
    // What the last run went through, so tests can show their grids reach the cases where
    // a cell is queued twice and where a cell is taken out a second time.
    long requeued = 0;
    long takenAgain = 0;

    std::vector<Point> openList;
    Map<float> costMap;
    Map<float> distanceMap;
    Map<std::optional<Point>> parentMap;
    Map<char> taken;

    std::vector<Point> Run(const Grid& grid, Point start, Point end, bool isAgent = false) {
        std::vector<Point> result;
        openList.clear();
        costMap.Reset(grid);
        distanceMap.Reset(grid);
        parentMap.Reset(grid);
        taken.Reset(grid);
        requeued = 0;
        takenAgain = 0;

        openList.push_back(start);
        distanceMap[start] = 0;
        costMap[start] = 0;
        parentMap[start] = std::nullopt;

        while (!openList.empty()) {
            // The first entry of strictly least priority.
            Point current = openList.front();
            float least = distanceMap.at(current);
            for (const Point& p : openList) {
                float priority = distanceMap.at(p);
                if (priority < least) {
                    current = p;
                    least = priority;
                }
            }
            // Remove the first entry equal to it.
            openList.erase(std::find(openList.begin(), openList.end(), current));
            if constexpr (Counting) {
                if (taken.count(current)) ++takenAgain;
                taken[current] = 1;
            }

            if (current == end) {
                std::optional<Point> state = current;
                while (state && parentMap.count(*state)) {
                    result.push_back(*state);
                    state = parentMap.at(*state);
                }
                return result;
            }
            for (Point n : grid.GetAdjacentCells(current, isAgent)) {
                float newCost = costMap.at(current) + grid.GetCostOfEnteringCell(n);
                bool known = costMap.count(n) != 0;
                if (!known || newCost < costMap.at(n)) {
                    if (known) ++requeued;
                    costMap[n] = newCost;
                    openList.push_back(n);
                    distanceMap[n] = newCost + Manhattan(end, n);
                    parentMap[n] = current;
                }
            }
        }
        return result;
    }
};

using LiteralSearch = BasicLiteralSearch<HashPointMap>;
// The plain form exactly as it runs in the game would have it: hash maps, nothing counted.
using PlainSearch = BasicLiteralSearch<HashPointMap, false>;
using DenseLiteralSearch = BasicLiteralSearch<DensePointMap>;

}  // namespace literal
