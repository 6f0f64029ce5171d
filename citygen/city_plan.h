// How a town becomes a delivery city, in cells: which road cells form the network, where
// each buyer and shop meets its street, what each road tile shows, where the courier
// starts and where enemies are born. Refuses a town that cannot be played.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "builder/road_fixer.h"
#include "builder/town_data.h"

struct CityCell {
    int x = 0;  // column of the town grid
    int z = 0;  // row of the town grid
    bool operator==(const CityCell&) const = default;
};

// A building that meets the road network: the buyer or shop stands at the edge between
// its cell and the road cell in front of it.
struct CityDoor {
    CityCell building;
    CityCell road;
    int turn = 0;       // degrees about y that point a node's +z from the building to the road
    std::string model;  // the template the town shows on the building's cell
};

// One road cell and the street piece that joins it to its road neighbours.
struct CityRoad {
    CityCell cell;
    std::string piece;  // "DeadEnd", "Straight", "Corner", "ThreeWay" or "FourWay"
    int turn = 0;       // degrees about y, as the builder turns its road tiles
};

// A building with no door on the network (nobody lives or sells there in the ride).
struct CityBlock {
    CityCell cell;
    std::string model;
    bool special = false;
};

struct CityPlan {
    int width = 0;
    int height = 0;
    std::vector<CityRoad> roads;   // by row, then column
    std::vector<CityDoor> shops;   // the special buildings beside the network, by row, then column
    std::vector<CityDoor> buyers;  // the houses beside the network, likewise
    std::vector<CityBlock> blocks;
    CityCell start;                     // the road cell the courier starts on
    std::vector<CityCell> birthPoints;  // road cells away from the start and the doors
};

struct CityPlanResult {
    std::optional<CityPlan> plan;
    std::string refusal;  // when there is no plan: "town cannot be ridden: needs ..."
    std::string words;    // the same for the player, in the player's language
};

// Road cells at least this many steps along the roads from the start, and as many as the
// second from every door, are enemy birth points: the straight ones when there are such.
inline constexpr int BirthStepsFromStart = 4;
inline constexpr int BirthStepsFromDoor = 2;
// Birth points lie at least this many cells apart (across and along added up).
inline constexpr int BirthSpacing = 3;

// A cell's neighbours in the order the road fixing table reads them (left, up, right, down).
RoadFixer::Neighbours RoadNeighbours(const TownData& town, int x, int z);

// Whether a structure's template is one of the special buildings (the shops of a ride).
bool IsSpecialModel(const std::string& model);

// The plan of `town`, or the refusal naming what it lacks: a valid town (ValidateTown)
// with one road network, at least one special building and two houses beside it.
CityPlanResult PlanCity(const TownData& town);
