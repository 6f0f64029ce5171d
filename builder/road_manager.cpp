// Drawing roads by press and drag.
#include "builder/road_manager.h"

#include <algorithm>
#include <array>
#include <string>

#include "builder/audio_player.h"
#include "engine/scene/scene.h"

// Runs one road drawing from press to release or cancel, with placementMode telling whether one is
// open. The first PlaceRoad call opens it, and later calls take the temporary road away and lay it
// again along a new path. Each call that gets past the checks ends in FixRoadModels, which
// reshapes the path and its road neighbours and remembers those neighbours in
// roadPositionsToRecheck. The next redraw or CancelDrawing uses that list to restore roads the
// path no longer touches. Start must have found the RoadFixer first.
void RoadManager::Reflect(FieldVisitor& v) {
    v.Field("placementManager", placementManager);
}

void RoadManager::Start() {
    roadFixer = Ref<RoadFixer>(GetComponent<RoadFixer>());
}

void RoadManager::PlaceRoad(Vec3Int position) {
    PlacementManager& placement = *placementManager;
    if (position.x < 0 || position.z < 0 || position.x >= placement.width ||
        position.z >= placement.height)
        return;
    if (!placement.CheckIfPositionIsFree(position)) return;

    RoadFixer& fixer = *roadFixer;
    const NodeTemplate& startTile = RequiredTemplate(fixer.deadEnd, "deadEnd");
    if (placementMode) {
        Redraw(position);
        return;
    }
    temporaryPlacementPositions.clear();
    roadPositionsToRecheck.clear();
    placementMode = true;
    placement.modelShelf = this;
    startPosition = position;
    temporaryPlacementPositions.push_back(position);
    placement.PlaceTemporaryStructure(position, startTile, CellType::Road);
    FixRoadModels();
}

void RoadManager::NoteToFix(Vec3Int p) {
    uint8_t& mark = MarkAt(p);
    if (mark & ToFix) return;
    mark |= ToFix;
    _toFix.push_back(p);
}

size_t RoadManager::TileIndex(const std::string& model) const {
    const RoadFixer& f = *roadFixer;
    const std::string* names[] = {&f.deadEnd.name, &f.roadStraight.name, &f.corner.name,
                                  &f.threeWay.name, &f.fourWay.name};
    for (size_t i = 0; i < 5; ++i)
        if (*names[i] == model) return i;
    return 5;
}

Transform& RoadManager::Holder() {
    if (!_spareHolder) {
        _spareHolder =
            Ref<SceneNode>(Node().GetScene()->CreateNode("Spare road tiles", &GetTransform()));
        _spareHolder->SetActive(false);
    }
    return _spareHolder->GetTransform();
}

bool RoadManager::Put(SceneNode& model, const std::string& templateName) {
    size_t tile = TileIndex(templateName);
    if (tile == 5) return false;
    model.GetTransform().SetParent(&Holder(), false);
    _shelf[tile].emplace_back(&model);
    return true;
}

SceneNode* RoadManager::Take(const std::string& templateName) {
    size_t tile = TileIndex(templateName);
    if (tile == 5) return nullptr;
    auto& kept = _shelf[tile];
    while (!kept.empty()) {
        SceneNode* model = kept.back().Get();
        kept.pop_back();
        if (model) return model;
    }
    return nullptr;
}

void RoadManager::OnDestroy() {
    if (placementManager && placementManager->modelShelf == this)
        placementManager->modelShelf = nullptr;
}

void RoadManager::Redraw(Vec3Int position) {
    PlacementManager& placement = *placementManager;
    RoadFixer& fixer = *roadFixer;
    const NodeTemplate& startTile = RequiredTemplate(fixer.deadEnd, "deadEnd");
    Grid& grid = *placement.placementGrid;
    PlacementManager::StructureMap& temporary = placement.temporaryRoadobjects;
    if (_marksWidth != grid.Width() || _marksHeight != grid.Height()) {
        _marksWidth = grid.Width();
        _marksHeight = grid.Height();
        _marks.assign(size_t(_marksWidth) * size_t(_marksHeight), 0);
    }
    // The road neighbours of a cell inside the grid, left, right, down, up.
    auto forRoadNeighbours = [&](Vec3Int p, auto&& f) {
        const Vec3Int sides[4] = {
            {p.x - 1, 0, p.z}, {p.x + 1, 0, p.z}, {p.x, 0, p.z - 1}, {p.x, 0, p.z + 1}};
        for (Vec3Int q : sides)
            if (q.x >= 0 && q.z >= 0 && q.x < _marksWidth && q.z < _marksHeight &&
                grid(q.x, q.z) == CellType::Road)
                f(q);
    };
    auto cellOf = [](Vec3Int p) { return Vec3Int{p.x, 0, p.z}; };

    std::swap(roadPositionsToRecheck, _oldRecheck);
    roadPositionsToRecheck.clear();
    // Cells listed before the grid was last replaced may lie outside it now.
    std::erase_if(_oldRecheck, [&](Vec3Int q) {
        return q.x < 0 || q.z < 0 || q.x >= _marksWidth || q.z >= _marksHeight;
    });
    for (Vec3Int q : _oldRecheck) MarkAt(q) |= InOldRecheck;
    for (auto& [key, model] : temporary) MarkAt(cellOf(key)) |= WasTemporary;

    // The path the search finds with the old tiles removed: their cells, Empty then, are as
    // walkable as they are now as roads.
    placement.GetPathBetween(startPosition, position, _path);
    for (Vec3Int p : _path)
        if ((MarkAt(p) & WasTemporary) || grid(p.x, p.z) == CellType::Empty) MarkAt(p) |= OnPath;

    // The grid and its road list as the removal and the laying of the new road leave them.
    for (auto& [key, model] : temporary) grid.Set(key.x, key.z, CellType::Empty);
    for (Vec3Int p : _path)
        if (MarkAt(p) & OnPath) grid.Set(p.x, p.z, CellType::Road);

    // Tiles of the cells the road left, by the tile they show, ready to move.
    _leaving.clear();
    for (auto& [key, model] : temporary)
        if (!(MarkAt(key) & OnPath) || key.y != 0) _leaving.push_back(key);
    for (Vec3Int key : _leaving) {
        auto handle = temporary.extract(key);
        StructureModel* model = handle.mapped().Get();
        if (!model) continue;
        _spare[TileIndex(model->ModelName())].push_back(std::move(handle));
    }
    // Cells the road reached: each takes a tile that shows what it needs already, else any
    // tile left behind (reshaped below), else a new one. A cell with no road beside it shows
    // the start tile as it comes.
    _entering.clear();
    for (Vec3Int p : _path)
        if ((MarkAt(p) & OnPath) && !temporary.contains(p)) _entering.push_back(p);
    for (Vec3Int p : _entering) {
        RoadFixer::Neighbours around = placement.GetNeighbourTypesFor(p);
        PlacementManager::StructureMap::node_type handle;
        if (std::count(around.begin(), around.end(), CellType::Road) > 0) {
            auto& wanted = _spare[size_t(RoadFixer::TileFor(around).tile)];
            auto* from = &wanted;
            for (auto& other : _spare)
                if (from->empty()) from = &other;
            if (!from->empty()) {
                handle = std::move(from->back());
                from->pop_back();
            }
        }
        if (handle) {
            handle.key() = p;
            Transform& t = handle.mapped()->GetTransform();
            if (t.Parent() != &placement.GetTransform())
                t.SetParent(&placement.GetTransform(), false);
            t.SetLocalPosition(p.ToVec3());
            temporary.insert(std::move(handle));
        } else {
            StructureModel* model =
                placement.CreateANewStructureModel(p, startTile, CellType::Road);
            temporary.emplace(p, Ref<StructureModel>(model));
        }
        NoteToFix(p);
    }
    ParkSpareTiles();
    placement.TemporaryRoadChanged();

    // The recheck list in the order the drawing builds it: committed roads on the path, then
    // the road neighbours of the path's cells.
    for (Vec3Int p : _path)
        if (!(MarkAt(p) & OnPath)) {
            roadPositionsToRecheck.push_back(p);
            MarkAt(p) |= InRecheck;
        }
    for (Vec3Int p : _path)
        forRoadNeighbours(p, [&](Vec3Int q) {
            if (MarkAt(q) & InRecheck) return;
            MarkAt(q) |= InRecheck;
            roadPositionsToRecheck.push_back(q);
        });
    temporaryPlacementPositions.assign(_path.begin(), _path.end());

    // A tile's shape follows from the kinds around it, so only these can change: the tiles
    // beside a cell that changed kind, the tiles just placed, and roads new to the recheck
    // list (which the drawing reshapes whatever they showed). The others show already what
    // fixing them again would give.
    for (Vec3Int q : _leaving) forRoadNeighbours(cellOf(q), [&](Vec3Int r) { NoteToFix(r); });
    for (Vec3Int p : _entering) forRoadNeighbours(p, [&](Vec3Int r) { NoteToFix(r); });
    for (Vec3Int q : roadPositionsToRecheck)
        if (!(MarkAt(q) & InOldRecheck)) NoteToFix(q);
    for (Vec3Int q : _toFix) fixer.FixRoadAtPosition(placement, q);

    for (Vec3Int q : _toFix) MarkAt(q) = 0;
    for (Vec3Int q : _oldRecheck) MarkAt(q) = 0;
    for (Vec3Int q : roadPositionsToRecheck) MarkAt(q) = 0;
    for (Vec3Int p : _path) MarkAt(p) = 0;
    for (Vec3Int q : _leaving) MarkAt(cellOf(q)) = 0;
    _toFix.clear();
}

void RoadManager::FixRoadModels() {
    PlacementManager& placement = *placementManager;
    RoadFixer& fixer = *roadFixer;
    // Path tiles are shaped first while their road neighbours are collected without duplicates,
    // then those are shaped too. Path cells adjoin each other, so the list holds cells of the path
    // as well.
    for (Vec3Int p : temporaryPlacementPositions) {
        fixer.FixRoadAtPosition(placement, p);
        for (Vec3Int q : placement.GetNeighboursOfTypeFor(p, CellType::Road))
            if (std::find(roadPositionsToRecheck.begin(), roadPositionsToRecheck.end(), q) ==
                roadPositionsToRecheck.end())
                roadPositionsToRecheck.push_back(q);
    }
    for (Vec3Int q : roadPositionsToRecheck) fixer.FixRoadAtPosition(placement, q);
}

void RoadManager::ParkSpareTiles() {
    // Out of the placement manager's children and out of sight, but kept: a road that gets
    // shorter and longer again while it is drawn needs no new tiles.
    Transform& placement = placementManager->GetTransform();
    for (auto& bucket : _spare)
        for (auto& handle : bucket) {
            StructureModel* model = handle.mapped().Get();
            if (!model || model->GetTransform().Parent() != &placement) continue;
            model->GetTransform().SetParent(&Holder(), false);
        }
}

void RoadManager::DropSpareTiles() {
    Scene& scene = *Node().GetScene();
    for (auto& bucket : _spare) {
        for (auto& handle : bucket)
            if (StructureModel* model = handle.mapped().Get()) scene.Destroy(&model->Node());
        bucket.clear();
    }
    for (auto& kept : _shelf) kept.clear();
    if (_spareHolder) scene.Destroy(_spareHolder.Get());
    _spareHolder = {};
    if (placementManager && placementManager->modelShelf == this)
        placementManager->modelShelf = nullptr;
}

void RoadManager::FinishPlacingRoad() {
    DropSpareTiles();
    placementMode = false;
    placementManager->AddtemporaryStructuresToStructureDictionary();
    if (!temporaryPlacementPositions.empty()) Bravik::AudioPlayer::instance->PlayPlacementSound();
    temporaryPlacementPositions.clear();
    startPosition = {0, 0, 0};
    if (onDrawingEnded) onDrawingEnded();
}

void RoadManager::CancelDrawing() {
    DropSpareTiles();
    if (!placementMode) return;
    PlacementManager& placement = *placementManager;
    placement.RemoveAllTemporaryStructures();
    for (Vec3Int p : roadPositionsToRecheck) roadFixer->FixRoadAtPosition(placement, p);
    roadPositionsToRecheck.clear();
    temporaryPlacementPositions.clear();
    placementMode = false;
    startPosition = {0, 0, 0};
}
