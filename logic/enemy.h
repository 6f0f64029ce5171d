// An enemy: an obstacle whose node name marks it for the courier's contact rule.
#pragma once

#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/scene_node.h"

namespace Logic {

class Enemy final : public Component {
    TARVO_COMPONENT("Logic::Enemy")
public:
    // Activates the enemy and puts it at one of the birth points, drawn uniformly;
    // the rotation stays as copied from the template.
    void OnInit(const std::vector<Ref<SceneNode>>& allBirthPoint);
};

}  // namespace Logic
