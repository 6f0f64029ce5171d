// The town builder's grid: cell kinds, road and special-structure lists, neighbour queries.
#include "builder/grid.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/random/random_source.h"

namespace {
// Runs from the initialiser of the width, before the two lists are sized: a negative side
// converted to size_t there would become a huge count. Both sides are tested although one is
// returned, so a single call covers the pair. Zero passes.
int32_t CheckedSide(int32_t width, int32_t height, int32_t side) {
    if (width < 0 || height < 0) {
        throw std::invalid_argument("grid: size " + std::to_string(width) + " x " +
                                    std::to_string(height) + " must not be negative");
    }
    return side;
}
}  // namespace

Grid::Grid(int32_t width, int32_t height)
    : _width(CheckedSide(width, height, width)),
      _height(height),
      _roadList((size_t(width) + 2) * (size_t(height) + 2)),
      _specialStructure((size_t(width) + 2) * (size_t(height) + 2)) {
    // The frame around the cells holds None, the kind of "outside".
    const size_t frameWidth = size_t(width) + 2;
    // A 3 x 2 grid takes 5 x 4 = 20 entries, 6 of them real cells.
    _grid.assign(frameWidth * (size_t(height) + 2), CellType::None);
    for (int32_t z = 0; z < height; ++z) {
        // Filled row by row, since the border entries between two rows must stay None: at width 3,
        // row 0 fills entries 6 to 8, row 1 fills 11 to 13, and 9 and 10 are left alone.
        std::fill_n(_grid.begin() + std::ptrdiff_t(Index(0, z)), width, CellType::Empty);
    }
}

// The frame makes this test necessary: at width 3, cell (-1, 0) maps to entry 5, a valid border
// entry, so a bad coordinate could go unnoticed.
void Grid::CheckInside(int32_t x, int32_t z) const {
    if (!Contains(x, z)) {
        throw std::out_of_range("grid: cell (" + std::to_string(x) + ", " + std::to_string(z) +
                                ") is outside the " + std::to_string(_width) + " x " +
                                std::to_string(_height) + " grid");
    }
}

CellType Grid::operator()(int32_t x, int32_t z) const {
    CheckInside(x, z);
    return _grid[Index(x, z)];
}

void Grid::Set(int32_t x, int32_t z, CellType value) {
    CheckInside(x, z);
    const Point p(x, z);
    const size_t i = Index(x, z);
    // The old kind need not be looked up, because RemoveFirst does nothing for a cell without an
    // entry. Turning a Road cell into SpecialStructure thus takes it off one list and puts it on
    // the other.
    if (value == CellType::Road)
        _roadList.Append(i, p);
    else
        _roadList.RemoveFirst(i);
    if (value == CellType::SpecialStructure)
        _specialStructure.Append(i, p);
    else
        _specialStructure.RemoveFirst(i);
    _grid[i] = value;
}

// GridSearch does not call this; its buckets rely on every step costing 1, so a different value
// here would not change its paths.
float Grid::GetCostOfEnteringCell(Point) const {
    return 1;
}

// Only the side facing each neighbour is tested, not the cell itself. Corner (0, 0) of a 3 x 2
// grid gives (1, 0), then (0, 1); a cell far outside can give points that are outside too, on
// which the filtering queries below throw.
std::vector<Point> Grid::GetAllAdjacentCells(int32_t x, int32_t y) const {
    std::vector<Point> cells;
    cells.reserve(4);
    if (x > 0) cells.emplace_back(x - 1, y);
    if (x < _width - 1) cells.emplace_back(x + 1, y);
    if (y > 0) cells.emplace_back(x, y - 1);
    if (y < _height - 1) cells.emplace_back(x, y + 1);
    return cells;
}

std::vector<Point> Grid::GetWakableAdjacentCells(int32_t x, int32_t y, bool isAgent) const {
    std::vector<Point> cells = GetAllAdjacentCells(x, y);
    // Walked from the back: asked about a cell outside the grid, the neighbour that fails
    // first is then the last one of the list.
    for (size_t i = cells.size(); i-- > 0;) {
        if (!IsCellWakable((*this)(cells[i].X, cells[i].Y), isAgent)) {
            // Erasing shifts only entries already looked at, so the index stays valid and the
            // order of the rest is kept.
            cells.erase(cells.begin() + std::ptrdiff_t(i));
        }
    }
    return cells;
}

std::vector<Point> Grid::GetAdjacentCells(Point cell, bool isAgent) const {
    return GetWakableAdjacentCells(cell.X, cell.Y, isAgent);
}

std::vector<Point> Grid::GetAdjacentCellsOfType(int32_t x, int32_t y, CellType type) const {
    std::vector<Point> cells = GetAllAdjacentCells(x, y);
    for (size_t i = cells.size(); i-- > 0;) {
        if ((*this)(cells[i].X, cells[i].Y) != type) {
            cells.erase(cells.begin() + std::ptrdiff_t(i));
        }
    }
    return cells;
}

// The slots go round the cell, unlike the order of the neighbour lists, hence the indices 0, 2, 3,
// 1 below. Corner (0, 0) of a 3 x 2 grid gives None, the kind of (0, 1), the kind of (1, 0), None.
std::array<CellType, 4> Grid::GetAllAdjacentCellTypes(int32_t x, int32_t y) const {
    std::array<CellType, 4> kinds = {CellType::None, CellType::None, CellType::None,
                                     CellType::None};
    if (x > 0) kinds[0] = (*this)(x - 1, y);
    if (x < _width - 1) kinds[2] = (*this)(x + 1, y);
    if (y > 0) kinds[3] = (*this)(x, y - 1);
    if (y < _height - 1) kinds[1] = (*this)(x, y + 1);
    return kinds;
}

Point Grid::RandomEntry(const std::vector<Point>& list, const char* operation) {
    // Tested before the draw, since an empty list has no valid index to return.
    if (list.empty()) {
        throw std::invalid_argument(std::string("grid: ") + operation + ": the list is empty");
    }
    // The upper bound is exclusive, so every index 0 .. size - 1 can come up.
    return list[size_t(RandomSource::Range(0, int(list.size())))];
}

Point Grid::GetRandomRoadPoint() const {
    // Points() closes the holes of removed entries first, so the draw cannot land on a removed
    // one.
    return RandomEntry(_roadList.Points(), "GetRandomRoadPoint");
}

Point Grid::GetRandomSpecialStructurePoint() const {
    return RandomEntry(_specialStructure.Points(), "GetRandomSpecialStructurePoint");
}
