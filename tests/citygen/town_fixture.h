// Towns drawn as text for the city tests: one string per row, row z = 0 first, one
// character per cell: '.' empty, 'R' road, 'H' a house, 'P' a special building.
#pragma once

#include <string>
#include <vector>

#include "builder/road_fixer.h"
#include "builder/town_data.h"
#include "citygen/city_plan.h"

inline TownData DrawnTown(const std::vector<std::string>& rows) {
    static const char* const RoadModels[] = {"deadEnd", "roadStraight", "corner", "threeWay",
                                             "fourWay"};
    TownData town = TownData::Empty(int(rows[0].size()), int(rows.size()));
    for (int z = 0; z < town.height; ++z)
        for (int x = 0; x < town.width; ++x) {
            char c = rows[size_t(z)][size_t(x)];
            town.cells[size_t(z) * size_t(town.width) + size_t(x)] = c == 'R' ? CellType::Road
                                                                     : c == '.'
                                                                         ? CellType::Empty
                                                                         : CellType::Structure;
            if (c == 'R') town.roads.push_back({x, z});
        }
    for (int z = 0; z < town.height; ++z)
        for (int x = 0; x < town.width; ++x) {
            char c = rows[size_t(z)][size_t(x)];
            if (c == 'R') {
                RoadFixer::TileTurn t = RoadFixer::TileFor(RoadNeighbours(town, x, z));
                town.structures.push_back({x, z, CellType::Road, RoadModels[t.tile], t.turn});
            } else if (c == 'H') {
                town.structures.push_back({x, z, CellType::Structure, "house_cottage", 0});
            } else if (c == 'P') {
                town.structures.push_back({x, z, CellType::Structure, "special_tower", 0});
            }
        }
    return town;
}

// A small town with a loop of roads and a dead end, two shops, seven houses beside the
// roads and one away from them.
inline std::vector<std::string> FixtureRows() {
    return {
        "..........", ".HH.P.....", ".RRRRRRR..", ".R..H..R..",
        ".R.PHH.R..", ".RRRRRRRR.", "..H...H...", "..H.......",
    };
}
inline TownData FixtureTown() {
    return DrawnTown(FixtureRows());
}
