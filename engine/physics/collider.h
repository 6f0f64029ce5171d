// Collision shapes on scene nodes: box, sphere, capsule and ground plane, solid or trigger.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/counted_field.h"

class PhysicsWorld;
class Rigidbody;
namespace PhysicsDetail {
struct ColliderEntry;
}

// What a collider asks the physics world to build, in the node's own units
// (the world applies the node's scale).
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule };
    Kind kind = Kind::Box;
    Vec3 center;      // offset of the shape from the node origin
    Vec3 size;        // box: full size; sphere: x = radius; capsule: x = radius, y = full height
    int axis = 1;     // capsule: the local axis its length runs along (0 x, 1 y, 2 z)
    float depth = 0;  // above 0: a slab of this many world units under the surface (plane)
    bool trigger = false;
    bool operator==(const ColliderShape&) const = default;
};

// Writes to any collider's shape fields so far; the physics world compares it with what it
// saw, and looks for changed shapes only after some field was written.
struct ShapeFieldWrites {
    static inline uint64_t count = 0;
};
// A collider field that decides the simulated shape.
template <class T>
using ShapeField = CountedField<T, ShapeFieldWrites>;

// Base of every collider. The shape follows the node; it belongs to the nearest
// active rigid body at or above its node, else it is static.
class Collider : public Component {
public:
    Collider() = default;
    ~Collider() override;

    ShapeField<bool> isTrigger =
        false;                // reports contacts (OnTriggerEnter/Exit) instead of blocking bodies
    ShapeField<Vec3> center;  // shape centre in the node's local space

    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    virtual ColliderShape Shape() const = 0;
    // The rigid body carrying this collider while it is in the world, else nullptr.
    Rigidbody* AttachedRigidbody() const;
    bool InWorld() const { return _entry != nullptr; }

private:
    friend class PhysicsWorld;
    PhysicsWorld* _world = nullptr;
    PhysicsDetail::ColliderEntry* _entry = nullptr;
};

class BoxCollider final : public Collider {
    TARVO_COMPONENT("BoxCollider")
public:
    ShapeField<Vec3> size{{1, 1, 1}};  // full extents in local units

    void Reflect(FieldVisitor& v) override;
    ColliderShape Shape() const override;
};

class SphereCollider final : public Collider {
    TARVO_COMPONENT("SphereCollider")
public:
    ShapeField<float> radius = 0.5f;  // local units; the largest axis of the node's scale applies

    void Reflect(FieldVisitor& v) override;
    ColliderShape Shape() const override;
};

enum class CapsuleDirection { X = 0, Y = 1, Z = 2 };

class CapsuleCollider final : public Collider {
    TARVO_COMPONENT("CapsuleCollider")
public:
    ShapeField<float> radius = 0.5f;  // local units
    ShapeField<float> height = 2.0f;  // end to end, caps included; never shorter than 2 * radius
    ShapeField<CapsuleDirection> direction = CapsuleDirection::Y;

    void Reflect(FieldVisitor& v) override;
    ColliderShape Shape() const override;
};

// Ground: the node's local x-z plane through `center`, facing local +y, made
// solid as a slab one world unit deep so nothing sinks through it.
class PlaneCollider final : public Collider {
    TARVO_COMPONENT("PlaneCollider")
public:
    ShapeField<Vec2> size{{10, 10}};  // extent along local x and z

    void Reflect(FieldVisitor& v) override;
    ColliderShape Shape() const override;
};
