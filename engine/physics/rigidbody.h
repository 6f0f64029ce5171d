// A body the physics world moves: gravity, velocity, collisions, moves through the step.
#pragma once

#include "engine/scene/component.h"

class PhysicsWorld;
namespace PhysicsDetail {
struct BodyEntry;
}

// Carries the colliders at and below its node (down to the next rigid body).
// The body's origin is the node's origin; the node is written back after each step.
class Rigidbody final : public Component {
    TARVO_COMPONENT("Rigidbody")
public:
    ~Rigidbody() override;

    float mass = 1;            // kilograms
    bool isKinematic = false;  // moved only by code; pushes dynamic bodies, is not pushed
    bool useGravity = true;
    bool freezeRotationX = false;  // no turning about the world x axis from contacts
    bool freezeRotationY = false;
    bool freezeRotationZ = false;

    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    Vec3 Velocity() const;  // world units per second
    void SetVelocity(Vec3 v);
    Vec3 AngularVelocity() const;  // radians per second about world axes
    void SetAngularVelocity(Vec3 w);
    // Pose of the body; setting it places body and node at once (a teleport).
    Vec3 Position() const;
    void SetPosition(Vec3 p);
    Quat Rotation() const;
    void SetRotation(Quat q);
    // Moves to `target` during the next physics step: static colliders and
    // kinematic bodies in the way stop the body at their surface.
    void MovePosition(Vec3 target);
    // Turns to `target` during the next physics step.
    void MoveRotation(Quat target);

    bool InWorld() const { return _entry != nullptr; }

private:
    friend class PhysicsWorld;
    PhysicsWorld* _world = nullptr;
    PhysicsDetail::BodyEntry* _entry = nullptr;
    // Kept while the body is out of the world, handed to it when it enters.
    Vec3 _velocity;
    Vec3 _angularVelocity;
    bool _hasMoveTarget = false;
    Vec3 _moveTarget;
    bool _hasRotationTarget = false;
    Quat _rotationTarget;
};
