// Drives the courier's motorbike from the floating stick every physics step: turns
// toward the stick's direction, moves at full speed, and refuses moves into walls.
// The arrow keys and WASD steer through the same step while the stick is shown
// and untouched.
#pragma once

#include "engine/physics/rigidbody.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_node.h"
#include "ui/game_floating_joystick.h"

class Player_FullControl final : public Component {
    TARVO_COMPONENT("Player_FullControl")
public:
    static constexpr const char* WallTag = "Wall";
    static constexpr float WallLookAhead = 2.5f;  // world units beyond one step's travel

    Ref<GameFloatingJoystick> joystick;
    float movementSpeed = 5;   // world units per second
    float turnSpeed = 1000;    // degrees per second
    Ref<Rigidbody> rigidBody;  // on this node, found at start
    Vec3 playerInput;          // the last stick reading, (horizontal, 0, vertical)

    void Reflect(FieldVisitor& v) override;
    void Start() override;
    void FixedUpdate() override;

private:
    // The stick's reading, else the keys' (absolute, like the stick).
    Vec3 ReadDirection();

    bool _keysDriving = false;  // the keys steered the last step
};
