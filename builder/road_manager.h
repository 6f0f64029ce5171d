// Road drawing: a press on a free cell opens a drawing, each hold over a new free cell
// redraws the temporary road along the shortest path from the start, every affected
// tile is reshaped, and the release commits the road with the placement sound.
#pragma once

#include <vector>

#include "builder/placement_manager.h"
#include "builder/road_fixer.h"
#include "engine/scene/component.h"

class RoadManager : public Component {
    TARVO_COMPONENT("RoadManager")
public:
    Ref<PlacementManager> placementManager;
    // The cells of the road being drawn: the start cell after the press, then the
    // current path, goal first, committed road cells on it included.
    std::vector<Vec3Int> temporaryPlacementPositions;
    // Cells whose tile must be recomputed when the drawn road changes: committed road
    // cells on the path and every road neighbour of a path cell.
    std::vector<Vec3Int> roadPositionsToRecheck;
    Vec3Int startPosition;       // where the current drawing began; (0, 0, 0) when idle
    bool placementMode = false;  // a drawing is open
    Ref<RoadFixer> roadFixer;    // on the same node, found at start

    void Reflect(FieldVisitor& v) override;
    void Start() override;

    // Pointer press and every frame of hold, with the cell under the pointer.
    void PlaceRoad(Vec3Int position);
    void FixRoadModels();
    // Pointer release.
    void FinishPlacingRoad();
    // Drops an open drawing without committing it: the temporary tiles go and the roads
    // they had joined take back their shapes (before an undo replaces the town).
    void CancelDrawing();
};
