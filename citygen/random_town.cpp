// Growing a random town: roads first, then buildings beside them.
#include "citygen/random_town.h"

#include <algorithm>
#include <array>
#include <vector>

#include "builder/road_fixer.h"
#include "citygen/city_plan.h"

namespace {

// A generator of our own, so a seed gives the same town on every platform.
class Lcg {
public:
    // Unsigned arithmetic wraps on every platform alike. The multiplier is odd, so two different
    // seeds never start from the same state; seed 0 starts from 1.
    explicit Lcg(uint32_t seed) : _state(seed * 2654435761u + 1) {}
    uint32_t Next() {
        _state = _state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after a few steps (the lowest one merely
        // alternates), so eight are dropped and the result stays below 2^24.
        return _state >> 8;
    }
    // Gives 0 to n - 1. n must be above zero, so callers draw from a list only when it has
    // entries.
    int Below(int n) { return int(Next() % uint32_t(n)); }

private:
    uint32_t _state;
};

constexpr std::array<std::array<int, 2>, 4> Steps{{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}};
// Indexed by the tile number from RoadFixer::TileFor, so the order here must match that numbering.
const char* const RoadModels[] = {"deadEnd", "roadStraight", "corner", "threeWay", "fourWay"};
// The cottage stands twice so that an even draw of four picks it half the time.
const char* const Houses[] = {"house_cottage", "house_cottage", "house_tall", "house_wide"};
const char* const Specials[] = {"special_tower", "special_fountain"};

}  // namespace

TownData RandomTown(uint32_t seed, int side) {
    side = std::clamp(side, 8, TownData::MaxSide);
    Lcg rng(seed);
    TownData town = TownData::Empty(side, side);
    auto at = [&](int x, int z) -> CellType& {
        return town.cells[size_t(z) * size_t(side) + size_t(x)];
    };
    // Roads keep off the outermost ring, so each road cell has four neighbours within the grid and
    // the ring stays free for buildings.
    auto inside = [&](int x, int z) { return x >= 1 && z >= 1 && x < side - 1 && z < side - 1; };

    // Roads: straight stretches from cells already on the network, so it stays one piece.
    std::vector<Point> roads{{side / 2, side / 2}};
    at(side / 2, side / 2) = CellType::Road;
    // A fifth of the cells: 12 for side 8, 180 for side 30. It is compared between stretches only,
    // so the last stretch may overshoot it.
    size_t target = size_t(side) * size_t(side) / 5;
    // A stretch may add nothing, by running into the border or along existing road; the cap on
    // tries ends the loop even then.
    for (int tries = 0; roads.size() < target && tries < side * side * 4; ++tries) {
        Point from = roads[size_t(rng.Below(int(roads.size())))];
        auto step = Steps[size_t(rng.Below(4))];
        int length = 2 + rng.Below(std::max(2, side / 3));
        int x = from.X, z = from.Y;
        for (int i = 0; i < length; ++i) {
            x += step[0], z += step[1];
            if (!inside(x, z)) break;
            // A stretch crosses existing road and goes on beyond it, but a cell enters the list
            // only once.
            if (at(x, z) == CellType::Road) continue;
            at(x, z) = CellType::Road;
            roads.push_back({x, z});
        }
    }
    town.roads = roads;

    // Buildings on the free cells beside roads: two specials first, then houses on about half.
    std::vector<Point> beside;
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x) {
            if (at(x, z) != CellType::Empty) continue;
            bool nearRoad = false;
            // Only the four side neighbours count; a cell touching a road just at a corner gets no
            // building.
            for (auto s : Steps) {
                int nx = x + s[0], nz = z + s[1];
                nearRoad = nearRoad || (nx >= 0 && nz >= 0 && nx < side && nz < side &&
                                        at(nx, nz) == CellType::Road);
            }
            if (nearRoad) beside.push_back({x, z});
        }
    std::vector<std::pair<Point, std::string>> built;
    for (int i = 0; i < 2 && !beside.empty(); ++i) {
        size_t k = size_t(rng.Below(int(beside.size())));
        built.push_back({beside[k], Specials[i]});
        // Taken out of the list, so neither the second special nor a house can land on the same
        // cell.
        beside.erase(beside.begin() + long(k));
    }
    for (Point p : beside)
        if (rng.Below(2) == 0) built.push_back({p, Houses[rng.Below(4)]});
    // Marked only now, for the pass below, which turns cells into structures row by row.
    for (auto& [p, model] : built) at(p.X, p.Y) = CellType::Structure;

    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x) {
            if (at(x, z) == CellType::Road) {
                // Tile and turn depend on the neighbours, so this has to wait until the whole
                // network is laid.
                RoadFixer::TileTurn t = RoadFixer::TileFor(RoadNeighbours(town, x, z));
                town.structures.push_back({x, z, CellType::Road, RoadModels[t.tile], t.turn});
            } else if (at(x, z) == CellType::Structure) {
                // Cells in this list are distinct, so one entry matches. The turn is drawn here,
                // in row order; moving any draw changes the town a seed gives.
                for (auto& [p, model] : built)
                    if (p.X == x && p.Y == z)
                        town.structures.push_back(
                            {x, z, CellType::Structure, model, 90 * rng.Below(4)});
            }
        }
    return town;
}
