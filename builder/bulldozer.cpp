// Removing what stands on a cell.
#include "builder/bulldozer.h"

#include "builder/audio_player.h"
#include "engine/log/log.h"

void Bulldozer::Reflect(FieldVisitor& v) {
    v.Field("placementManager", placementManager);
    v.Field("roadFixer", roadFixer);
}

const char* Bulldozer::RemovalRefusal(Vec3Int position) const {
    const PlacementManager& placement = *placementManager;
    if (!placement.CheckIfPositionInBound(position)) return "This position is out of bounds";
    if (!placement.structureDictionary.contains({position.x, 0, position.z}))
        return "Nothing to remove here";
    return nullptr;
}

void Bulldozer::Remove(Vec3Int position) {
    if (const char* refusal = RemovalRefusal(position)) {
        Log::Info(refusal);
        if (onRefused) onRefused(refusal, position);
        return;
    }
    PlacementManager& placement = *placementManager;
    Vec3Int cell{position.x, 0, position.z};
    placement.RemoveStructureAt(cell);
    // The freed cell no longer counts as a road: the roads beside it take the shape of
    // the neighbours they have left.
    for (Vec3Int q : placement.GetNeighboursOfTypeFor(cell, CellType::Road))
        roadFixer->FixRoadAtPosition(placement, q);
    if (Bravik::AudioPlayer::instance) Bravik::AudioPlayer::instance->PlayPlacementSound();
}
