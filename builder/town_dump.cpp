// Writing the town out.
#include "builder/town_dump.h"

#include <algorithm>
#include <tuple>

#include "builder/placement_manager.h"

namespace {
// Renders the town as JSON text rows, road pairs and structure records. CellChar supplies the row
// characters and answers '?' for None or a value outside the enum. DumpTown collects committed
// structures and temporary road tiles into one list of Entry records, so a single sort orders them
// together. Unlike CaptureTown it includes the temporary tiles, and the committed flag tells them
// apart.
char CellChar(CellType type) {
    switch (type) {
        case CellType::Empty:
            return '.';
        case CellType::Road:
            return 'R';
        case CellType::Structure:
            return 'S';
        case CellType::SpecialStructure:
            return 'P';
        case CellType::None:
            break;
    }
    return '?';
}

// Holds a borrowed model pointer, so an entry must not outlive the structure it names; DumpTown
// drops the entries when it returns.
struct Entry {
    Vec3Int position;
    const StructureModel* model;
    bool committed;
};
}  // namespace

nlohmann::ordered_json DumpTown(const PlacementManager& placementManager) {
    const Grid& grid = *placementManager.placementGrid;
    // The ordered type keeps keys in the order they are inserted, so the assignments below fix the
    // layout of the output.
    nlohmann::ordered_json out;
    out["width"] = grid.Width();
    out["height"] = grid.Height();
    auto cells = nlohmann::ordered_json::array();
    for (int z = 0; z < grid.Height(); ++z) {
        std::string row;
        for (int x = 0; x < grid.Width(); ++x) row += CellChar(grid(x, z));
        cells.push_back(row);
    }
    out["cells"] = cells;
    auto roads = nlohmann::ordered_json::array();
    // The braces hold two numbers, which makes each road a small array such as [3, 5].
    for (Point p : grid.RoadList()) roads.push_back({p.X, p.Y});
    out["roads"] = roads;

    std::vector<Entry> entries;
    for (auto& [position, model] : placementManager.structureDictionary)
        if (model) entries.push_back({position, model.Get(), true});
    for (auto& [position, model] : placementManager.temporaryRoadobjects)
        if (model) entries.push_back({position, model.Get(), false});
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.position.z, a.position.x) < std::tie(b.position.z, b.position.x);
    });
    auto structures = nlohmann::ordered_json::array();
    for (const Entry& e : entries) {
        nlohmann::ordered_json s;
        s["x"] = e.position.x;
        s["z"] = e.position.z;
        s["kind"] = e.model->Node().name;
        s["model"] = e.model->ModelName();
        s["turn"] = e.model->TurnDegrees();
        s["committed"] = e.committed;
        structures.push_back(s);
    }
    out["structures"] = structures;
    return out;
}
