// A committed town as plain data: the kind of every cell, the road-list order and each
// structure with the template it shows and its turn. The undo journal, the town file and
// share codes all hold this, so restoring one gives back exactly the town it was taken from.
#pragma once

#include <string>
#include <vector>

#include "builder/cell_type.h"
#include "builder/point.h"

class PlacementManager;

struct TownStructure {
    int x = 0;
    int z = 0;
    CellType kind = CellType::Road;  // Road or Structure
    std::string model;               // name of the template the structure shows
    int turn = 0;                    // degrees about the vertical axis: 0, 90, 180 or 270

    bool operator==(const TownStructure&) const = default;
};

struct TownData {
    int width = 0;
    int height = 0;
    std::vector<CellType> cells;            // row by row, z = 0 first: cells[z * width + x]
    std::vector<Point> roads;               // the grid's road list, in its order
    std::vector<TownStructure> structures;  // one per non-empty cell, by z, then x

    // The largest side a town may have (a grid of 256 x 256 cells).
    static constexpr int MaxSide = 256;

    CellType At(int x, int z) const { return cells[size_t(z) * size_t(width) + size_t(x)]; }
    bool operator==(const TownData&) const = default;

    // An empty town of the given size.
    static TownData Empty(int width, int height);
};

// The committed town of the placement manager. The tiles of a road being drawn are left out,
// and a committed road beside one of them, which the drawing turned to join it, shows the
// shape it has in `before` (the town as last committed) when that holds a road there.
TownData CaptureTown(const PlacementManager& placementManager, const TownData* before = nullptr);

// Checks that the data describes a town the builder could have made: sizes 1 .. MaxSide,
// every cell Empty, Road or Structure, the road list naming each road cell once, one
// structure of the cell's kind on every non-empty cell with a model and a quarter turn.
// Returns the first fault found, or an empty text.
std::string ValidateTown(const TownData& town);
