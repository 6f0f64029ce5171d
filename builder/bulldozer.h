// The bulldoze mode: a press removes the committed road, house or special building under
// the pointer, frees its cell and reshapes the road tiles beside it.
#pragma once

#include <functional>
#include <string>

#include "builder/placement_manager.h"
#include "builder/road_fixer.h"
#include "engine/scene/component.h"

class Bulldozer : public Component {
    TARVO_COMPONENT("Bulldozer")
public:
    Ref<PlacementManager> placementManager;
    Ref<RoadFixer> roadFixer;
    // Told the text of a press that removes nothing, after it is logged.
    std::function<void(const std::string&, Vec3Int)> onRefused;

    void Reflect(FieldVisitor& v) override;

    // Pointer press in bulldoze mode.
    void Remove(Vec3Int position);
    // The message for a press that would remove nothing here, or nullptr.
    const char* RemovalRefusal(Vec3Int position) const;
};
