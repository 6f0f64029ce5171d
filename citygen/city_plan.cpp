// The cell plan of a ride: the road network, doors, street pieces, start and birth points.
#include "citygen/city_plan.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <deque>

#include "builder/road_fixer.h"
#include "engine/i18n/translations.h"

namespace {

// The four sides of a cell, in the order doors are looked for.
struct Side {
    int dx, dz;
    int turn;  // the turn that points +z toward this side
};
constexpr std::array<Side, 4> Sides{{{0, 1, 0}, {1, 0, 90}, {0, -1, 180}, {-1, 0, -90}}};

// The street piece of a road cell: the builder's own road fixing table, so the ride's
// streets join as the builder's road tiles do.
CityRoad PieceFor(CityCell cell, const RoadFixer::Neighbours& n) {
    static const char* const Names[] = {"DeadEnd", "Straight", "Corner", "ThreeWay", "FourWay"};
    RoadFixer::TileTurn t = RoadFixer::TileFor(n);
    return {cell, Names[t.tile], t.turn};
}

const std::string Prefix = "town cannot be ridden: ";

}  // namespace

RoadFixer::Neighbours RoadNeighbours(const TownData& town, int x, int z) {
    auto kind = [&](int cx, int cz) {
        bool inside = cx >= 0 && cz >= 0 && cx < town.width && cz < town.height;
        return inside ? town.At(cx, cz) : CellType::None;
    };
    return {kind(x - 1, z), kind(x, z + 1), kind(x + 1, z), kind(x, z - 1)};
}

bool IsSpecialModel(const std::string& model) {
    return model.rfind("special", 0) == 0;
}

CityPlanResult PlanCity(const TownData& town) {
    if (std::string fault = ValidateTown(town); !fault.empty())
        return {std::nullopt, Prefix + "the town is not sound: " + fault,
                Tr("This town cannot be ridden: it is damaged")};
    const int w = town.width, h = town.height;
    auto inside = [&](int x, int z) { return x >= 0 && z >= 0 && x < w && z < h; };
    auto index = [&](int x, int z) { return size_t(z) * size_t(w) + size_t(x); };
    auto isRoad = [&](int x, int z) { return inside(x, z) && town.At(x, z) == CellType::Road; };

    // The road network's pieces: each road cell gets the number of its piece.
    std::vector<int> piece(town.cells.size(), -1);
    int pieces = 0;
    for (int z = 0; z < h; ++z)
        for (int x = 0; x < w; ++x) {
            if (!isRoad(x, z) || piece[index(x, z)] >= 0) continue;
            std::deque<CityCell> open{{x, z}};
            piece[index(x, z)] = pieces;
            while (!open.empty()) {
                CityCell c = open.front();
                open.pop_front();
                for (const Side& s : Sides) {
                    int nx = c.x + s.dx, nz = c.z + s.dz;
                    if (isRoad(nx, nz) && piece[index(nx, nz)] < 0) {
                        piece[index(nx, nz)] = pieces;
                        open.push_back({nx, nz});
                    }
                }
            }
            ++pieces;
        }
    if (pieces == 0)
        return {std::nullopt, Prefix + "needs a road to ride on", Tr("Draw a road to ride on first")};
    if (pieces > 1)
        return {std::nullopt,
                Prefix + "needs its roads joined into one network (they make " +
                    std::to_string(pieces) + " separate pieces)",
                Translations::Fill(Tr("Join the roads into one first (they are {0} pieces)"),
                                   {std::to_string(pieces)})};

    CityPlan plan;
    plan.width = w;
    plan.height = h;
    std::vector<bool> doorCell(town.cells.size(), false);
    for (const TownStructure& s : town.structures) {
        if (s.kind == CellType::Road) {
            plan.roads.push_back(PieceFor({s.x, s.z}, RoadNeighbours(town, s.x, s.z)));
            continue;
        }
        bool special = IsSpecialModel(s.model);
        std::optional<CityDoor> door;
        for (const Side& side : Sides)
            if (isRoad(s.x + side.dx, s.z + side.dz)) {
                door = CityDoor{{s.x, s.z}, {s.x + side.dx, s.z + side.dz}, side.turn, s.model};
                break;
            }
        if (!door) {
            plan.blocks.push_back({{s.x, s.z}, s.model, special});
            continue;
        }
        doorCell[index(door->road.x, door->road.z)] = true;
        (special ? plan.shops : plan.buyers).push_back(*door);
    }
    if (plan.shops.empty())
        return {std::nullopt,
                Prefix + "needs a special building beside a road reachable from the others",
                Tr("Put a special building beside the roads first")};
    if (plan.buyers.size() < 2)
        return {std::nullopt,
                Prefix + "needs two houses beside a road reachable from the others (it has " +
                    std::to_string(plan.buyers.size()) + ")",
                Translations::Fill(Tr("Put two houses beside the roads first (there are {0})"),
                                   {std::to_string(plan.buyers.size())})};

    // The courier starts on the road cell nearest the town's middle, one with no door in
    // front if there is such a cell: a door's trigger at the start would be met before the
    // level begins and not again until the courier rode out and back.
    long best = LONG_MAX;
    for (int pass = 0; pass < 2 && best == LONG_MAX; ++pass)
        for (const CityRoad& r : plan.roads) {
            if (pass == 0 && doorCell[index(r.cell.x, r.cell.z)]) continue;
            long dx = 2L * r.cell.x - (w - 1), dz = 2L * r.cell.z - (h - 1);
            long d = dx * dx + dz * dz;
            if (d < best) {
                best = d;
                plan.start = r.cell;
            }
        }

    // Steps along the roads from the start, and from the nearest door, decide the birth points.
    auto stepsFrom = [&](const std::vector<CityCell>& sources) {
        std::vector<int> steps(town.cells.size(), -1);
        std::deque<CityCell> open;
        for (CityCell c : sources) {
            steps[index(c.x, c.z)] = 0;
            open.push_back(c);
        }
        while (!open.empty()) {
            CityCell c = open.front();
            open.pop_front();
            for (const Side& s : Sides) {
                int nx = c.x + s.dx, nz = c.z + s.dz;
                if (isRoad(nx, nz) && steps[index(nx, nz)] < 0) {
                    steps[index(nx, nz)] = steps[index(c.x, c.z)] + 1;
                    open.push_back({nx, nz});
                }
            }
        }
        return steps;
    };
    std::vector<int> steps = stepsFrom({plan.start});
    std::vector<CityCell> doors;
    for (const CityDoor& d : plan.shops) doors.push_back(d.road);
    for (const CityDoor& d : plan.buyers) doors.push_back(d.road);
    std::vector<int> fromDoor = stepsFrom(doors);
    // Enemies stand in the middle of a street, as in the city: on a straight piece, where a
    // rider can pass them on either side, and a cell clear of every door, where riders
    // wait for a shop or turn to a buyer. A town with no such cell far enough out gives up
    // the straight piece first, then the clearance.
    // They keep apart, as the city's street middles do, so that a rider passing one has
    // room to come back to the middle of the street before the next.
    auto spaced = [&](CityCell c) {
        for (CityCell b : plan.birthPoints)
            if (std::abs(b.x - c.x) + std::abs(b.z - c.z) < BirthSpacing) return false;
        return true;
    };
    for (int pass = 0; pass < 3 && plan.birthPoints.empty(); ++pass)
        for (const CityRoad& r : plan.roads) {
            size_t i = index(r.cell.x, r.cell.z);
            bool clear = fromDoor[i] >= BirthStepsFromDoor || (pass == 2 && fromDoor[i] > 0);
            if (steps[i] >= BirthStepsFromStart && clear && (pass > 0 || r.piece == "Straight") &&
                spaced(r.cell))
                plan.birthPoints.push_back(r.cell);
        }
    // A small town still needs somewhere for enemies: its farthest road cells with no door
    // in front, or, when every road but the start has a door, its farthest road cells.
    for (int pass = 0; pass < 2 && plan.birthPoints.empty(); ++pass) {
        auto allowed = [&](const CityRoad& r) {
            return pass == 1 || fromDoor[index(r.cell.x, r.cell.z)] > 0;
        };
        int far = 0;
        for (const CityRoad& r : plan.roads)
            if (allowed(r)) far = std::max(far, steps[index(r.cell.x, r.cell.z)]);
        if (far == 0) continue;  // only the start
        for (const CityRoad& r : plan.roads)
            if (allowed(r) && steps[index(r.cell.x, r.cell.z)] == far)
                plan.birthPoints.push_back(r.cell);
    }
    // A town of one road cell: the enemies stand where the courier starts.
    if (plan.birthPoints.empty()) plan.birthPoints.push_back(plan.start);
    return {std::move(plan), {}};
}
