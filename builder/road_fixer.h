// Picks each road cell's tile and turn from its road neighbours and has the placement
// manager swap the cell's model. The tile templates are built unturned as: dead end open
// to +x; straight running along x; corner joining -x and +z; three-way joining +z, +x and
// -z; four-way open all round. A positive turn carries +x towards -z.
#pragma once

#include <array>
#include <string>

#include "builder/cell_type.h"
#include "engine/scene/component.h"
#include "engine/scene/field.h"

class PlacementManager;

class RoadFixer : public Component {
    TARVO_COMPONENT("RoadFixer")
public:
    TemplateRef deadEnd;  // also the model every new road cell starts with
    TemplateRef roadStraight;
    TemplateRef corner;
    TemplateRef threeWay;
    TemplateRef fourWay;

    // Neighbour kinds in the order the placement manager gives them.
    using Neighbours = std::array<CellType, 4>;  // [0] left, [1] up, [2] right, [3] down

    void Reflect(FieldVisitor& v) override;

    // The five tiles, in the order of TileFor's answer.
    enum Tile { DeadEnd, Straight, Corner, ThreeWay, FourWay };
    struct TileTurn {
        Tile tile;
        int turn;  // degrees
    };
    // The tile and turn the fixing table gives a road with these neighbours; with no road
    // neighbour, the unturned dead end every road starts as.
    static TileTurn TileFor(const Neighbours& result);
    // The template names of the five tiles, in Tile order.
    std::array<std::string, 5> TileNames() const;

    void FixRoadAtPosition(PlacementManager& placementManager, Vec3Int temporaryPosition);
    void CreateDeadEnd(PlacementManager& placementManager, const Neighbours& result,
                       Vec3Int temporaryPosition);
    bool CreateStraightRoad(PlacementManager& placementManager, const Neighbours& result,
                            Vec3Int temporaryPosition);
    void CreateCorner(PlacementManager& placementManager, const Neighbours& result,
                      Vec3Int temporaryPosition);
    void Create3Way(PlacementManager& placementManager, const Neighbours& result,
                    Vec3Int temporaryPosition);
    void Create4Way(PlacementManager& placementManager, const Neighbours& result,
                    Vec3Int temporaryPosition);
    // A road with no road neighbour: any shape but the dead end becomes the dead end,
    // unturned, so that no tile opens towards a cell that is no road.
    void SettleLoneRoad(PlacementManager& placementManager, Vec3Int position);
};
