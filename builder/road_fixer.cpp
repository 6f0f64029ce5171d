// Road tiles from the neighbourhood of each road cell.
#include "builder/road_fixer.h"

#include <algorithm>

#include "builder/placement_manager.h"

namespace {
// Turns the road neighbours of a cell into a tile and a quarter turn and hands both to the
// placement manager. FixRoadAtPosition fetches the four neighbours, counts the roads among them
// and passes the same array to one Create method, which picks the turn and ends in Show or, with
// no road around, in SettleLoneRoad. TileFor gives the table's answer as plain data without
// touching a town, and the share code relies on it. The table thus exists twice, and both copies
// must change together. These four constants index Neighbours.
constexpr int Left = 0, Up = 1, Right = 2, Down = 3;

bool IsRoad(const RoadFixer::Neighbours& n, int side) {
    return n[size_t(side)] == CellType::Road;
}

// The turn is about the y axis, in degrees: a dead end, open to +x when unturned, opens to -z with
// 90 and to +z with 270.
void Show(PlacementManager& placementManager, Vec3Int position, const TemplateRef& tile,
          const char* field, float turnDegrees) {
    placementManager.ModifyStructureModel(position, RequiredTemplate(tile, field),
                                          Quat::Euler(0, turnDegrees, 0));
}
}  // namespace

void RoadFixer::Reflect(FieldVisitor& v) {
    v.Field("deadEnd", deadEnd);
    v.Field("roadStraight", roadStraight);
    v.Field("corner", corner);
    v.Field("threeWay", threeWay);
    v.Field("fourWay", fourWay);
}

void RoadFixer::FixRoadAtPosition(PlacementManager& placementManager, Vec3Int temporaryPosition) {
    Neighbours result = placementManager.GetNeighbourTypesFor(temporaryPosition);
    auto roads = std::count(result.begin(), result.end(), CellType::Road);
    // No road and one road share this branch, because CreateDeadEnd tells them apart itself.
    if (roads <= 1) {
        CreateDeadEnd(placementManager, result, temporaryPosition);
    } else if (roads == 2) {
        // Two roads lie either opposite or next to each other. For an adjacent pair the straight
        // attempt changes nothing and returns false, and only then is the corner tried. Roads up
        // and right fail both straight tests and end as a corner turned 90.
        if (!CreateStraightRoad(placementManager, result, temporaryPosition))
            CreateCorner(placementManager, result, temporaryPosition);
    } else if (roads == 3) {
        Create3Way(placementManager, result, temporaryPosition);
    } else {
        Create4Way(placementManager, result, temporaryPosition);
    }
}

void RoadFixer::CreateDeadEnd(PlacementManager& placementManager, const Neighbours& result,
                              Vec3Int temporaryPosition) {
    // At most one side is a road here, so the order of the tests does not matter, and falling
    // through all four means a lone road.
    if (IsRoad(result, Up))
        Show(placementManager, temporaryPosition, deadEnd, "deadEnd", 270);
    else if (IsRoad(result, Right))
        Show(placementManager, temporaryPosition, deadEnd, "deadEnd", 0);
    else if (IsRoad(result, Down))
        Show(placementManager, temporaryPosition, deadEnd, "deadEnd", 90);
    else if (IsRoad(result, Left))
        Show(placementManager, temporaryPosition, deadEnd, "deadEnd", 180);
    else
        SettleLoneRoad(placementManager, temporaryPosition);
}

void RoadFixer::SettleLoneRoad(PlacementManager& placementManager, Vec3Int position) {
    // A road that a drawing joined and then left, or whose neighbours were removed, may
    // still show a shape with openings towards cells that are no roads. A dead end keeps
    // its turn (a lone tile looks alike at any turn); any other shape goes back to the
    // tile every road starts with.
    StructureModel* model = placementManager.StructureAt(position);
    const NodeTemplate& start = RequiredTemplate(deadEnd, "deadEnd");
    // A cell without a structure is left alone. Shapes are told apart by template name, so the
    // dead end's name must differ from those of the other tiles.
    if (model && model->ModelName() != start.Name())
        placementManager.ModifyStructureModel(position, start, Quat{});
}

bool RoadFixer::CreateStraightRoad(PlacementManager& placementManager, const Neighbours& result,
                                   Vec3Int temporaryPosition) {
    if (IsRoad(result, Left) && IsRoad(result, Right)) {
        Show(placementManager, temporaryPosition, roadStraight, "roadStraight", 0);
        return true;
    }
    if (IsRoad(result, Up) && IsRoad(result, Down)) {
        Show(placementManager, temporaryPosition, roadStraight, "roadStraight", 90);
        return true;
    }
    return false;
}

void RoadFixer::CreateCorner(PlacementManager& placementManager, const Neighbours& result,
                             Vec3Int temporaryPosition) {
    // Expects exactly two roads that are not opposite; then one of the four tests must match. The
    // unturned corner joins left and up, and each further 90 moves both openings on by one side.
    if (IsRoad(result, Up) && IsRoad(result, Right))
        Show(placementManager, temporaryPosition, corner, "corner", 90);
    else if (IsRoad(result, Right) && IsRoad(result, Down))
        Show(placementManager, temporaryPosition, corner, "corner", 180);
    else if (IsRoad(result, Down) && IsRoad(result, Left))
        Show(placementManager, temporaryPosition, corner, "corner", 270);
    else if (IsRoad(result, Left) && IsRoad(result, Up))
        Show(placementManager, temporaryPosition, corner, "corner", 0);
}

void RoadFixer::Create3Way(PlacementManager& placementManager, const Neighbours& result,
                           Vec3Int temporaryPosition) {
    // With exactly three roads the closed side decides the turn: left gives 0, up 90, right 180
    // and down 270.
    if (IsRoad(result, Up) && IsRoad(result, Right) && IsRoad(result, Down))
        Show(placementManager, temporaryPosition, threeWay, "threeWay", 0);
    else if (IsRoad(result, Right) && IsRoad(result, Down) && IsRoad(result, Left))
        Show(placementManager, temporaryPosition, threeWay, "threeWay", 90);
    else if (IsRoad(result, Down) && IsRoad(result, Left) && IsRoad(result, Up))
        Show(placementManager, temporaryPosition, threeWay, "threeWay", 180);
    else if (IsRoad(result, Left) && IsRoad(result, Up) && IsRoad(result, Right))
        Show(placementManager, temporaryPosition, threeWay, "threeWay", 270);
}

void RoadFixer::Create4Way(PlacementManager& placementManager, const Neighbours&,
                           Vec3Int temporaryPosition) {
    Show(placementManager, temporaryPosition, fourWay, "fourWay", 0);
}

// A share code stores a road that matches this answer as a single bit, and decoding calls this
// again to get the tile back. Changing an answer therefore changes what existing codes of the same
// version decode to.
RoadFixer::TileTurn RoadFixer::TileFor(const Neighbours& n) {
    bool l = IsRoad(n, Left), u = IsRoad(n, Up), r = IsRoad(n, Right), d = IsRoad(n, Down);
    switch (int(l) + int(u) + int(r) + int(d)) {
        case 0:
            return {DeadEnd, 0};
        case 1:
            return {DeadEnd, u ? 270 : r ? 0 : d ? 90 : 180};
        case 2:
            if (l && r) return {Straight, 0};
            if (u && d) return {Straight, 90};
            // Opposite pairs have returned already, so the last 0 can only be left and up.
            return {Corner, u && r ? 90 : r && d ? 180 : d && l ? 270 : 0};
        case 3:
            return {ThreeWay, !l ? 0 : !u ? 90 : !r ? 180 : 270};
        default:
            return {FourWay, 0};
    }
}

// The order must follow Tile, since the names are indexed with the tile that TileFor returns.
std::array<std::string, 5> RoadFixer::TileNames() const {
    return {deadEnd.name, roadStraight.name, corner.name, threeWay.name, fourWay.name};
}
