// Collider fields and shapes; the world builds and moves the simulated objects.
#include "engine/physics/collider.h"

#include "engine/physics/physics_world.h"

// AddCollider sets _world and RemoveCollider clears it, so a collider destroyed while still
// registered takes its entry out here. Without that the world would keep a pointer to a dead
// object.
Collider::~Collider() {
    if (_world) _world->Remove(*this);
}

void Collider::Reflect(FieldVisitor& v) {
    v.Field("isTrigger", isTrigger);
    v.Field("center", center);
}

// With no current world the collider stays unregistered; Scan later picks up active colliders that
// have no entry.
void Collider::OnEnable() {
    if (PhysicsWorld* world = PhysicsWorld::Current()) world->Add(*this);
}

void Collider::OnDisable() {
    if (_world) _world->Remove(*this);
}

Rigidbody* Collider::AttachedRigidbody() const {
    return _world ? _world->OwnerOf(*this) : nullptr;
}

void BoxCollider::Reflect(FieldVisitor& v) {
    Collider::Reflect(v);
    v.Field("size", size, FieldRange::Positive);
}

ColliderShape BoxCollider::Shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    s.center = center;
    s.size = size;
    s.trigger = isTrigger;
    return s;
}

void SphereCollider::Reflect(FieldVisitor& v) {
    Collider::Reflect(v);
    v.Field("radius", radius, FieldRange::Positive);
}

ColliderShape SphereCollider::Shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    s.center = center;
    // Only x is read for a sphere: BuildShape multiplies it by the largest scale axis, so radius
    // 0.5 under scale (1, 3, 2) becomes 1.5.
    s.size = {radius, 0, 0};
    s.trigger = isTrigger;
    return s;
}

void CapsuleCollider::Reflect(FieldVisitor& v) {
    Collider::Reflect(v);
    v.Field("radius", radius, FieldRange::Positive);
    v.Field("height", height, FieldRange::Positive);
    v.Field("direction", direction, {"X", "Y", "Z"});
}

ColliderShape CapsuleCollider::Shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.center = center;
    s.size = {radius, height, 0};
    s.axis = static_cast<int>(direction.Get());
    s.trigger = isTrigger;
    return s;
}

void PlaneCollider::Reflect(FieldVisitor& v) {
    Collider::Reflect(v);
    v.Field("size", size, FieldRange::Positive);
}

ColliderShape PlaneCollider::Shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    s.center = center;
    // The y extent stays 0 because BuildShape takes the thickness from depth: a depth of 1 gives a
    // half height of 0.5, and the box is shifted down by 0.5 so its top face lies at center.
    s.size = {size->x, 0, size->y};
    s.depth = 1;
    s.trigger = isTrigger;
    return s;
}
