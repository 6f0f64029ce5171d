// Road drawing: a press on a free cell opens a drawing, each hold over a new free cell
// redraws the temporary road along the shortest path from the start, every affected
// tile is reshaped, and the release commits the road with the placement sound.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "builder/placement_manager.h"
#include "builder/road_fixer.h"
#include "engine/scene/component.h"

// While a road is drawn it is also the placement manager's model shelf: the models of tiles
// reshaped back and forth wait under the drawing's holder node instead of being destroyed.
class RoadManager : public Component, public ModelShelf {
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
    // Told when the pointer's release ends a drawing, whether or not it committed a road.
    std::function<void()> onDrawingEnded;

    void Reflect(FieldVisitor& v) override;
    void Start() override;
    void OnDestroy() override;
    bool Put(SceneNode& model, const std::string& templateName) override;
    SceneNode* Take(const std::string& templateName) override;

    // Pointer press and every frame of hold, with the cell under the pointer.
    void PlaceRoad(Vec3Int position);
    void FixRoadModels();
    // Pointer release.
    void FinishPlacingRoad();
    // Drops an open drawing without committing it: the temporary tiles go and the roads
    // they had joined take back their shapes (before an undo replaces the town).
    void CancelDrawing();

private:
    // Per-cell marks of a redraw, cleared again by the lists that set them.
    enum Mark : uint8_t {
        OnPath = 1,
        InOldRecheck = 2,
        InRecheck = 4,
        ToFix = 8,
        WasTemporary = 16
    };

    // The drawing continues to `position`: the temporary road becomes the path from the start,
    // with the grid, its road list, the registries and every tile as if the old road had been
    // removed and the new one laid tile by tile, but tiles that stay keep their nodes, tiles
    // of cells the road left move to the cells it reached, and only the tiles whose
    // neighbourhood changed are fixed again.
    void Redraw(Vec3Int position);
    uint8_t& MarkAt(Vec3Int p) { return _marks[size_t(p.z) * size_t(_marksWidth) + size_t(p.x)]; }
    void NoteToFix(Vec3Int p);

    std::vector<uint8_t> _marks;
    int _marksWidth = 0, _marksHeight = 0;
    // Buffers of a redraw, kept so that a drag allocates nothing once they have grown.
    std::vector<Vec3Int> _path, _leaving, _entering, _toFix, _oldRecheck;
    void ParkSpareTiles();
    void DropSpareTiles();
    Transform& Holder();
    size_t TileIndex(const std::string& model) const;

    // Tiles the road has no cell for, by the tile they show (an index of the fixer's tile
    // names; 5 for any other model). Those left this redraw still stand; older ones wait,
    // inactive, under _spareHolder until the drawing needs them again or ends.
    std::vector<PlacementManager::StructureMap::node_type> _spare[6];
    Ref<SceneNode> _spareHolder;
    std::vector<Ref<SceneNode>> _shelf[5];  // models kept aside, by tile
};
