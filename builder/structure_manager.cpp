// Placing houses and special buildings next to roads.
#include "builder/structure_manager.h"

#include "builder/audio_player.h"
#include "engine/log/log.h"
#include "engine/random/random_source.h"

// Places one building per call: the cell is checked, a template is drawn by weight, the building
// is put on the map and the sound plays. Houses and specials share this path and differ only in
// their lists. Start must run before the first placement, because the draw uses the weights copied
// there, and an index into them is used as an index into the templates.
void StructureManager::Reflect(FieldVisitor& v) {
    v.Field("housesTemplates", housesTemplates);
    v.Field("specialTemplates", specialTemplates);
    v.Field("placementManager", placementManager);
}

// Clearing first keeps the weights in step with the templates if this runs again.
void StructureManager::Start() {
    houseWeights.clear();
    for (auto& t : housesTemplates) houseWeights.push_back(t.weight);
    specialWeights.clear();
    for (auto& t : specialTemplates) specialWeights.push_back(t.weight);
}

void StructureManager::PlaceHouse(Vec3Int position) {
    Place(position, housesTemplates, houseWeights);
}

void StructureManager::PlaceSpecial(Vec3Int position) {
    // A special building registers as a Structure, like a house.
    Place(position, specialTemplates, specialWeights);
}

void StructureManager::Place(Vec3Int position,
                             const std::vector<StructureTemplateWeighted>& templates,
                             const std::vector<float>& weights) {
    if (!CheckPositionBeforePlacement(position)) return;
    int i = GetRandomWeightedIndex(weights);
    // An empty list still draws index 0, and at() then throws instead of reading past the end.
    const StructureTemplateWeighted& chosen = templates.at(size_t(i));
    placementManager->PlaceObjectOnTheMap(
        position, RequiredTemplate(chosen.nodeTemplate, "nodeTemplate"), CellType::Structure);
    Bravik::AudioPlayer::instance->PlayPlacementSound();
}

int StructureManager::GetRandomWeightedIndex(const std::vector<float>& weights) {
    float total = 0;
    for (float w : weights) total += w;
    return WeightedIndexFor(weights, RandomSource::Range(0.0f, total));
}

int StructureManager::WeightedIndexFor(const std::vector<float>& weights, float r) {
    float acc = 0;
    int lastPositive = -1;
    for (size_t i = 0; i < weights.size(); ++i) {
        // With weights 1, 0, 3 a draw of 0.5 gives 0 and a draw of 1 gives 2, since the middle
        // interval is empty. A draw of 4 falls through to the end and also gives 2.
        if (acc <= r && r < acc + weights[i]) return int(i);
        acc += weights[i];
        if (weights[i] > 0) lastPositive = int(i);
    }
    // The closed upper end of the draw matches no half-open interval; it belongs to the
    // last entry that can be drawn at all, never to one of weight 0.
    return lastPositive >= 0 ? lastPositive : 0;
}

bool StructureManager::CheckPositionBeforePlacement(Vec3Int position) {
    const char* refusal = PlacementRefusal(position);
    if (!refusal) return true;
    Log::Info(refusal);
    if (onRefused) onRefused(refusal, position);
    return false;
}

// The bounds come first, so the later checks are asked only about cells inside the grid. The
// messages are literals, so the pointer stays valid.
const char* StructureManager::PlacementRefusal(Vec3Int position) const {
    const PlacementManager& placement = *placementManager;
    if (position.x < 0 || position.z < 0 || position.x >= placement.width ||
        position.z >= placement.height)
        return "This position is out of bounds";
    if (!placement.CheckIfPositionIsFree(position)) return "This position is not EMPTY";
    if (placement.GetNeighboursOfTypeFor(position, CellType::Road).empty())
        return "Must be placed near a road";
    return nullptr;
}
