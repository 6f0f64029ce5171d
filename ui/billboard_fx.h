// Keeps a node turned with the follow camera (bars over the shops), and, for a bar over the
// moving courier, above it on the screen however far the camera pitches.
#pragma once

#include <optional>

#include "engine/scene/component.h"
#include "engine/scene/scene_node.h"

class BillboardFX final : public Component {
    TARVO_COMPONENT("BillboardFX")
public:
    Ref<Transform> camTransform;  // the follow camera's, taken at start (the shops set it too)
    Quat originalRotation;        // the node's world rotation at start
    // World units the node stands from its parent along the camera's up (the picture's up);
    // 0 leaves it where the scene put it. A camera tilted on past overhead sees world up
    // pointing down the picture, so a bar lifted in the world would sink onto what it labels.
    float screenLift = 0;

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
