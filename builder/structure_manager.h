// Houses and special buildings: a press on a free cell beside a road places one building,
// drawn by weight from the mode's template list, committed at once.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "builder/placement_manager.h"
#include "builder/structure_template_weighted.h"
#include "engine/scene/component.h"

class StructureManager : public Component {
    TARVO_COMPONENT("StructureManager")
public:
    std::vector<StructureTemplateWeighted> housesTemplates;
    std::vector<StructureTemplateWeighted> specialTemplates;
    Ref<PlacementManager> placementManager;
    // Copied from the templates at start; later weight changes do not affect the draw.
    std::vector<float> houseWeights;
    std::vector<float> specialWeights;

    void Reflect(FieldVisitor& v) override;
    void Start() override;

    void PlaceHouse(Vec3Int position);
    void PlaceSpecial(Vec3Int position);

    // Draws r uniformly in [0, total] and returns WeightedIndexFor(weights, r).
    static int GetRandomWeightedIndex(const std::vector<float>& weights);
    // The entry whose interval [sum of the weights before it, that sum + its weight)
    // holds r. A draw at (or past) the total belongs to the last entry of positive
    // weight; with no positive weight the answer is 0.
    static int WeightedIndexFor(const std::vector<float>& weights, float r);

    // Told the log text of every refused placement and its cell, after it is logged (the
    // builder shows it on screen in the player's words).
    std::function<void(const std::string&, Vec3Int)> onRefused;

    // Inside the grid, free, and beside a road; the first check that fails is logged.
    bool CheckPositionBeforePlacement(Vec3Int position);
    // The message of the first check that fails, or nullptr when a building may stand
    // there; logs nothing (the hover cell asks it every frame).
    const char* PlacementRefusal(Vec3Int position) const;

private:
    void Place(Vec3Int position, const std::vector<StructureTemplateWeighted>& templates,
               const std::vector<float>& weights);
};
