// Drawing roads by press and drag.
#include "builder/road_manager.h"

#include <algorithm>

#include "builder/audio_player.h"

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
    // A goal that is not free is ignored, which leaves the road drawn so far as it was.
    if (!placement.CheckIfPositionIsFree(position)) return;

    RoadFixer& fixer = *roadFixer;
    const NodeTemplate& startTile = RequiredTemplate(fixer.deadEnd, "deadEnd");
    if (placementMode) {
        // The old tiles must go before the recheck below, or the fixer would still count them as
        // road neighbours.
        placement.RemoveAllTemporaryStructures();
        temporaryPlacementPositions.clear();
        // With the temporary tiles gone, committed roads that had joined the old path
        // take back the shape of their remaining neighbours.
        for (Vec3Int p : roadPositionsToRecheck) fixer.FixRoadAtPosition(placement, p);
        roadPositionsToRecheck.clear();
        temporaryPlacementPositions = placement.GetPathBetween(startPosition, position);
        for (Vec3Int p : temporaryPlacementPositions) {
            if (placement.CheckIfPositionIsFree(p))
                placement.PlaceTemporaryStructure(p, startTile, CellType::Road);
            else
                roadPositionsToRecheck.push_back(p);
        }
    } else {
        temporaryPlacementPositions.clear();
        roadPositionsToRecheck.clear();
        placementMode = true;
        startPosition = position;
        temporaryPlacementPositions.push_back(position);
        placement.PlaceTemporaryStructure(position, startTile, CellType::Road);
    }
    FixRoadModels();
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

void RoadManager::FinishPlacingRoad() {
    placementMode = false;
    placementManager->AddtemporaryStructuresToStructureDictionary();
    // A release with nothing drawn stays silent.
    if (!temporaryPlacementPositions.empty()) Bravik::AudioPlayer::instance->PlayPlacementSound();
    temporaryPlacementPositions.clear();
    startPosition = {0, 0, 0};
}

void RoadManager::CancelDrawing() {
    // After FinishPlacingRoad this does nothing, so a committed road is not undone here.
    if (!placementMode) return;
    PlacementManager& placement = *placementManager;
    placement.RemoveAllTemporaryStructures();
    for (Vec3Int p : roadPositionsToRecheck) roadFixer->FixRoadAtPosition(placement, p);
    roadPositionsToRecheck.clear();
    temporaryPlacementPositions.clear();
    placementMode = false;
    startPosition = {0, 0, 0};
}
