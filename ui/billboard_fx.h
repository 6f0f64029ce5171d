// Keeps a node turned with the follow camera (bars over the shops).
#pragma once

#include <optional>

#include "engine/scene/component.h"
#include "engine/scene/scene_node.h"

class BillboardFX final : public Component {
    TARVO_COMPONENT("BillboardFX")
public:
    Ref<Transform> camTransform;  // the follow camera's, taken at start (the shops set it too)
    Quat originalRotation;        // the node's world rotation at start

    void Reflect(FieldVisitor& v) override;
    void Start() override;
    void Update() override;

private:
    // What the node's rotation was last set from, and its pose version after.
    struct Set {
        const Transform* cam;
        Quat camera, original;
        unsigned pose;
    };
    std::optional<Set> _set;
};
