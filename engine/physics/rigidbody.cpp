// Rigid body fields and the moves game code asks for; the world carries them out.
#include "engine/physics/rigidbody.h"

#include "engine/physics/physics_world.h"
#include "engine/scene/scene_node.h"

// Forwards a body's state and moves to the physics world it is in, and falls back on its own
// fields and scene node while it is in none. Enabling enters the current world, if there is one;
// disabling or destroying leaves it. Velocity changes and teleports are passed on at once, while
// MovePosition and MoveRotation only record a target for the next step.
Rigidbody::~Rigidbody() {
    if (_world) _world->Remove(*this);
}

void Rigidbody::Reflect(FieldVisitor& v) {
    v.Field("mass", mass, FieldRange::Positive);
    v.Field("isKinematic", isKinematic);
    v.Field("useGravity", useGravity);
    v.Field("freezeRotationX", freezeRotationX);
    v.Field("freezeRotationY", freezeRotationY);
    v.Field("freezeRotationZ", freezeRotationZ);
}

void Rigidbody::OnEnable() {
    if (PhysicsWorld* world = PhysicsWorld::Current()) world->Add(*this);
}

void Rigidbody::OnDisable() {
    if (_world) _world->Remove(*this);
}

Vec3 Rigidbody::Velocity() const {
    return _world ? _world->BodyVelocity(*this) : _velocity;
}

void Rigidbody::SetVelocity(Vec3 v) {
    _velocity = v;
    // The world takes both velocities together, so the current spin is read back and passed along
    // unchanged.
    if (_world) _world->SetBodyVelocity(*this, v, AngularVelocity());
}

Vec3 Rigidbody::AngularVelocity() const {
    return _world ? _world->BodyAngularVelocity(*this) : _angularVelocity;
}

void Rigidbody::SetAngularVelocity(Vec3 w) {
    _angularVelocity = w;
    if (_world) _world->SetBodyVelocity(*this, Velocity(), w);
}

Vec3 Rigidbody::Position() const {
    Vec3 p;
    Quat q;
    if (_world && _world->BodyPose(*this, p, q)) return p;
    return GetTransform().Position();
}

Quat Rigidbody::Rotation() const {
    Vec3 p;
    Quat q;
    if (_world && _world->BodyPose(*this, p, q)) return q;
    return GetTransform().Rotation();
}

void Rigidbody::SetPosition(Vec3 p) {
    // The node moves first: PlaceBody is handed no pose, only the body whose node now holds it.
    GetTransform().SetPosition(p);
    if (_world) _world->PlaceBody(*this);
}

void Rigidbody::SetRotation(Quat q) {
    GetTransform().SetRotation(q);
    if (_world) _world->PlaceBody(*this);
}

void Rigidbody::MovePosition(Vec3 target) {
    if (!_world) {
        // No simulation takes this body: the move still happens, as a placement.
        GetTransform().SetPosition(target);
        return;
    }
    // The last call before a step wins: x targets 1, then 3, leave 3.
    _hasMoveTarget = true;
    _moveTarget = target;
}

void Rigidbody::MoveRotation(Quat target) {
    if (!_world) {
        GetTransform().SetRotation(target);
        return;
    }
    _hasRotationTarget = true;
    _rotationTarget = target;
}
