// Spins a node at a constant rate about its own axes.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/scene_node.h"

class Autorotate final : public Component {
    TARVO_COMPONENT("Autorotate")
public:
    Vec3 rotationSpeed;       // degrees per second about x, y and z
    bool localSpace = false;  // turn the local rotation rather than the world rotation

    Transform& Trans() const { return *_trans; }

    void Reflect(FieldVisitor& v) override;
    void Awake() override;
    void Update() override;

private:
    Ref<Transform> _trans;
    Vec3 _turn{};  // the last frame's turn in degrees, and that turn as a rotation
    Quat _step{};
    int _sinceNormalised = 0;  // local turns since the rotation was last brought to length
};
