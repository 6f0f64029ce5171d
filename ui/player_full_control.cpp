// The motorbike's drive step: turn, wall look-ahead, move.
#include "ui/player_full_control.h"

#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_node.h"
#include "engine/time/frame_clock.h"

void Player_FullControl::Reflect(FieldVisitor& v) {
    v.Field("joystick", joystick);
    v.Field("movementSpeed", movementSpeed);
    v.Field("turnSpeed", turnSpeed);
}

// Letting go stops the motorbike at once, even when a collision gave it speed.
void Player_FullControl::Start() {
    rigidBody = GetComponent<Rigidbody>();
    Ref<Rigidbody> body = rigidBody;
    joystick->onRelease.push_back([body] {
        if (body) body->SetVelocity({0, 0, 0});
    });
}

// Letting go of the keys stops the motorbike as letting go of the stick does.
Vec3 Player_FullControl::ReadDirection() {
    GameFloatingJoystick& stick = *joystick;
    Vec3 input{stick.Horizontal(), 0, stick.Vertical()};
    if (input.SqrLength() >= 1e-10f || !stick.Node().ActiveInHierarchy()) {
        _keysDriving = false;
        return input;
    }
    Vec3 keys{Input::GetAxisRaw("Horizontal"), 0, Input::GetAxisRaw("Vertical")};
    bool driving = keys.SqrLength() >= 1e-10f;
    if (_keysDriving && !driving && rigidBody) rigidBody->SetVelocity({0, 0, 0});
    _keysDriving = driving;
    return keys;
}

// Steering is absolute: up on the stick drives toward world +z, right toward +x.
void Player_FullControl::FixedUpdate() {
    float dt = Time::DeltaTime();
    playerInput = ReadDirection();
    if (playerInput.SqrLength() < 1e-10f) return;

    Rigidbody& body = *rigidBody;
    Quat goal = Quat::LookRotation(playerInput, Vec3::Up());
    Quat current = body.Rotation();
    if (!(current == goal)) body.SetRotation(Quat::RotateTowards(current, goal, turnSpeed * dt));

    // Full speed for any deflection outside the dead zone.
    Vec3 dir = playerInput.Length() > 1e-5f ? playerInput.Normalized() : Vec3::Zero();
    Transform& t = GetTransform();
    Vec3 position = t.Position();
    Vec3 next = position + dir * movementSpeed * dt;

    // The look-ahead follows the facing, which lags the stick while turning.
    RaycastHit hit;
    float reach = Vec3::Distance(position, next) + WallLookAhead;
    if (Physics::Raycast(position, t.Forward(), hit, reach) && hit.node && hit.node->tag == WallTag)
        return;
    body.MovePosition(next);
}
