// Taking a town from the placement manager, and checking town data read from outside.
#include "builder/town_data.h"

#include <algorithm>
#include <tuple>

#include "builder/placement_manager.h"

// Turns the placement manager's live state into plain data, and checks data of that form.
// CaptureTown starts from an empty town of the grid's size, fills in cells, roads and structures,
// and takes out a drawing that is still open. ValidateTown goes through the same lists and returns
// at the first fault. Both rely on one layout, cell (x, z) at index z * width + x, and on
// structures ordered by z, then x.
TownData TownData::Empty(int width, int height) {
    TownData town;
    town.width = width;
    town.height = height;
    town.cells.assign(size_t(width) * size_t(height), CellType::Empty);
    return town;
}

// The grid must exist by now, since it is dereferenced at once; TownKeeper::Start calls EnsureGrid
// before its first capture.
TownData CaptureTown(const PlacementManager& placementManager, const TownData* before) {
    const Grid& grid = *placementManager.placementGrid;
    TownData town = TownData::Empty(grid.Width(), grid.Height());
    for (int z = 0; z < grid.Height(); ++z)
        for (int x = 0; x < grid.Width(); ++x)
            town.cells[size_t(z) * size_t(grid.Width()) + size_t(x)] = grid(x, z);
    town.roads = grid.RoadList();
    const auto& drawn = placementManager.temporaryRoadobjects;
    if (!drawn.empty()) {
        for (auto& [position, model] : drawn)
            town.cells[size_t(position.z) * size_t(town.width) + size_t(position.x)] =
                CellType::Empty;
        // A Point holds the grid's z in Y, so road (3, 5) is looked up as {3, 0, 5}. The roads
        // that stay keep their order, which counts when two towns are compared.
        std::erase_if(town.roads, [&](Point p) { return drawn.contains({p.X, 0, p.Y}); });
    }
    auto besideDrawing = [&](Vec3Int p) {
        for (Vec3Int d : {Vec3Int{-1, 0, 0}, Vec3Int{1, 0, 0}, Vec3Int{0, 0, -1}, Vec3Int{0, 0, 1}})
            if (drawn.contains({p.x + d.x, 0, p.z + d.z})) return true;
        return false;
    };
    // The sizes are compared first because At does not check its range: a position of this grid
    // could lie outside a smaller earlier town.
    auto shapeBefore = [&](Vec3Int p) -> const TownStructure* {
        if (!before || before->width != town.width || before->height != town.height) return nullptr;
        if (before->At(p.x, p.z) != CellType::Road) return nullptr;
        for (const TownStructure& s : before->structures)
            if (s.x == p.x && s.z == p.z) return &s;
        return nullptr;
    };
    for (auto& [position, model] : placementManager.structureDictionary) {
        if (!model) continue;
        TownStructure s;
        s.x = position.x;
        s.z = position.z;
        s.kind = model->Node().name == "Road" ? CellType::Road : CellType::Structure;
        s.model = model->ModelName();
        s.turn = model->TurnDegrees();
        // Say a straight road at (4, 2) became a junction because a tile is being drawn at (4, 3):
        // it is stored with its earlier model and turn. With no earlier road there, the present
        // shape stands.
        if (s.kind == CellType::Road && !drawn.empty() && besideDrawing(position))
            if (const TownStructure* was = shapeBefore(position)) {
                s.model = was->model;
                s.turn = was->turn;
            }
        town.structures.push_back(std::move(s));
    }
    // Town equality compares the list in order and ValidateTown demands this one: (5, 0) comes
    // before (0, 1).
    std::sort(town.structures.begin(), town.structures.end(),
              [](const TownStructure& a, const TownStructure& b) {
                  return std::tie(a.z, a.x) < std::tie(b.z, b.x);
              });
    return town;
}

std::string ValidateTown(const TownData& town) {
    if (town.width < 1 || town.width > TownData::MaxSide || town.height < 1 ||
        town.height > TownData::MaxSide)
        return "the size " + std::to_string(town.width) + " x " + std::to_string(town.height) +
               " is outside 1 .. " + std::to_string(TownData::MaxSide);
    if (town.cells.size() != size_t(town.width) * size_t(town.height))
        return "the cells do not fill the grid";
    size_t roadCells = 0, builtCells = 0;
    for (CellType c : town.cells) {
        if (c == CellType::Road) ++roadCells;
        if (c != CellType::Empty && c != CellType::Road && c != CellType::Structure)
            return "a cell holds an unknown kind";
        if (c != CellType::Empty) ++builtCells;
    }
    auto inside = [&](int x, int z) {
        return x >= 0 && z >= 0 && x < town.width && z < town.height;
    };
    if (town.roads.size() != roadCells) return "the road list does not match the road cells";
    // Equal counts alone would let a repeated road hide a forgotten one. With three road cells, a
    // list of three that names one of them twice stops here.
    std::vector<bool> listed(town.cells.size(), false);
    for (Point p : town.roads) {
        if (!inside(p.X, p.Y) || town.At(p.X, p.Y) != CellType::Road)
            return "the road list names " + p.ToString() + ", which is not a road cell";
        size_t i = size_t(p.Y) * size_t(town.width) + size_t(p.X);
        if (listed[i]) return "the road list names " + p.ToString() + " twice";
        listed[i] = true;
    }
    if (town.structures.size() != builtCells) return "the structures do not match the built cells";
    for (size_t i = 0; i < town.structures.size(); ++i) {
        const TownStructure& s = town.structures[i];
        if (!inside(s.x, s.z) || town.At(s.x, s.z) != s.kind)
            return "a structure at (" + std::to_string(s.x) + ", " + std::to_string(s.z) +
                   ") does not match its cell";
        // The comparison is strict, so a second structure on the same cell is refused as well as
        // one out of order.
        if (i > 0 &&
            std::tie(town.structures[i - 1].z, town.structures[i - 1].x) >= std::tie(s.z, s.x))
            return "the structures are not in order";
        if (s.model.empty()) return "a structure has no model";
        // The range needs its own tests: -90 and 360 both divide by 90 without a remainder.
        if (s.turn % 90 != 0 || s.turn < 0 || s.turn >= 360)
            return "a structure has the turn " + std::to_string(s.turn);
    }
    return {};
}
