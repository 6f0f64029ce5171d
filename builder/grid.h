// The town builder's grid: the kind of every cell, the road and special-structure lists,
// and the neighbour queries in their fixed orders.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "builder/cell_order_list.h"
#include "builder/cell_type.h"
#include "builder/point.h"

// Cells are addressed (x, z) with x in 0 .. Width - 1 and z in 0 .. Height - 1. The
// neighbour lists come in the order left (x - 1), right (x + 1), down (z - 1), up (z + 1);
// the array of neighbour kinds in the order left, up, right, down.
class Grid {
public:
    // Every cell Empty, both lists empty. Throws std::invalid_argument on a negative size.
    Grid(int32_t width, int32_t height);

    int32_t Width() const { return _width; }
    int32_t Height() const { return _height; }

    // The kind of cell (x, z); throws std::out_of_range outside the grid.
    CellType operator()(int32_t x, int32_t z) const;
    // Stores `value` in cell (x, z). Writing Road appends the cell to the road list, writing
    // anything else drops its first entry from it; the special-structure list follows the
    // same rule for SpecialStructure. Throws std::out_of_range outside the grid and then
    // changes nothing.
    void Set(int32_t x, int32_t z, CellType value);

    // Road cells in the order they became roads (read by the town dump).
    const std::vector<Point>& RoadList() const { return _roadList.Points(); }
    // SpecialStructure cells in the order they became so.
    const std::vector<Point>& SpecialStructureList() const { return _specialStructure.Points(); }

    // An agent walks on roads only; anyone else on Empty and Road.
    static bool IsCellWakable(CellType cellType, bool aiAgent = false) {
        return aiAgent ? cellType == CellType::Road
                       : cellType == CellType::Empty || cellType == CellType::Road;
    }
    float GetCostOfEnteringCell(Point cell) const;

    // The neighbours inside the grid: left, right, down, up.
    std::vector<Point> GetAllAdjacentCells(int32_t x, int32_t y) const;
    // The walkable neighbours inside the grid, same order.
    std::vector<Point> GetWakableAdjacentCells(int32_t x, int32_t y, bool isAgent) const;
    std::vector<Point> GetAdjacentCells(Point cell, bool isAgent) const;
    // The neighbours inside the grid whose kind is `type`, same order.
    std::vector<Point> GetAdjacentCellsOfType(int32_t x, int32_t y, CellType type) const;
    // Kinds of the neighbours: [0] left, [1] up, [2] right, [3] down; None off the grid.
    std::array<CellType, 4> GetAllAdjacentCellTypes(int32_t x, int32_t y) const;

    // A uniformly drawn entry of the road list, the last one included. Draws from the
    // engine's shared random source, so a run with a given seed repeats. Throws
    // std::invalid_argument when the list is empty.
    Point GetRandomRoadPoint() const;
    // The same for the special-structure list.
    Point GetRandomSpecialStructurePoint() const;

private:
    friend class GridSearch;  // reads _grid directly in its inner loop

    bool Contains(int32_t x, int32_t z) const {
        return x >= 0 && x < _width && z >= 0 && z < _height;
    }
    size_t Index(int32_t x, int32_t z) const {
        return (size_t(z) + 1) * (size_t(_width) + 2) + size_t(x) + 1;
    }
    void CheckInside(int32_t x, int32_t z) const;
    static Point RandomEntry(const std::vector<Point>& list, const char* operation);

    // The kinds, framed by a border one cell wide that reads None, so that the path search
    // needs no bounds checks: row z starts at Index(0, z).
    std::vector<CellType> _grid;
    int32_t _width;   // columns
    int32_t _height;  // rows
    // Road cells in the order they became roads, and likewise for SpecialStructure; indexed
    // by Index(x, z), so a write finds the cell's first entry without a search.
    CellOrderList _roadList;
    CellOrderList _specialStructure;
};
