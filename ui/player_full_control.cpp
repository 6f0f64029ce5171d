#include "ui/player_full_control.h"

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

// Steering is absolute: up on the stick drives toward world +z, right toward +x.
void Player_FullControl::FixedUpdate() {
    float dt = Time::DeltaTime();
    playerInput = {joystick->Horizontal(), 0, joystick->Vertical()};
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
