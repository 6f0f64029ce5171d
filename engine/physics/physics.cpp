// The physics queries over the running engine's world, and component registration.
#include "engine/physics/physics.h"

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/layers.h"

namespace Physics {
// The result is cached in function statics, so a call with unchanged layers costs one version
// comparison.
uint32_t DefaultRaycastLayers() {
    // Asked for by every ray: the names are looked up again only when one changed.
    static uint64_t seen = 0;
    static uint32_t mask = Layers::AllMask;
    if (seen != Layers::Version()) {
        seen = Layers::Version();
        // Clears just the named layer's bits: if that layer's mask were 0x4, bit 2 would drop out
        // and the others stay set.
        mask = Layers::AllMask & ~Layers::GetMask({"Ignore Raycast"});
    }
    return mask;
}

bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, RaycastHit& hit,
             TriggerQuery triggers) {
    PhysicsWorld* world = PhysicsWorld::Current();
    // Without a running world this returns false and leaves `hit` as the caller passed it.
    return world && world->Raycast(origin, direction, maxDistance, layerMask, hit, triggers);
}

bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, uint32_t layerMask,
             TriggerQuery triggers) {
    // Only the argument order differs between the two overloads; this one exists so that distance,
    // mask and triggers can be left out.
    return Raycast(origin, direction, maxDistance, layerMask, hit, triggers);
}

std::vector<RaycastHit> BoxCastAll(Vec3 center, Vec3 halfExtents, Vec3 direction, Quat orientation,
                                   float maxDistance, uint32_t layerMask, TriggerQuery triggers) {
    PhysicsWorld* world = PhysicsWorld::Current();
    // No world reads as nothing touched, so callers need no separate check.
    if (!world) return {};
    return world->BoxCastAll(center, halfExtents, direction, orientation, maxDistance, layerMask,
                             triggers);
}

std::vector<Collider*> OverlapBox(Vec3 center, Vec3 halfExtents, Quat orientation,
                                  uint32_t layerMask, TriggerQuery triggers) {
    std::vector<Collider*> out;
    OverlapBox(out, center, halfExtents, orientation, layerMask, triggers);
    return out;
}

void OverlapBox(std::vector<Collider*>& out, Vec3 center, Vec3 halfExtents, Quat orientation,
                uint32_t layerMask, TriggerQuery triggers) {
    // Cleared here, before the world is looked up, for two reasons: with no world the caller must
    // not see last frame's colliders, and the world's own OverlapBox appends without clearing.
    out.clear();
    if (PhysicsWorld* world = PhysicsWorld::Current())
        world->OverlapBox(out, center, halfExtents, orientation, layerMask, triggers);
}

bool BoxOverlaps(const Collider& collider, Vec3 center, Vec3 halfExtents, Quat orientation) {
    PhysicsWorld* world = PhysicsWorld::Current();
    // False means either no overlap or no running world.
    return world && world->BoxOverlaps(collider, center, halfExtents, orientation);
}

void CollidersOnSegment(std::vector<Collider*>& out, Vec3 from, Vec3 to, uint32_t layerMask,
                        TriggerQuery triggers) {
    // The world clears `out` as well; this covers the case where there is none.
    out.clear();
    if (PhysicsWorld* world = PhysicsWorld::Current())
        world->CollidersOnSegment(out, from, to, layerMask, triggers);
}
}  // namespace Physics

// Collider itself is abstract and is not registered, so a new concrete collider needs its own line
// here.
void RegisterPhysicsComponents() {
    ComponentRegistry::Register<Rigidbody>();
    ComponentRegistry::Register<BoxCollider>();
    ComponentRegistry::Register<SphereCollider>();
    ComponentRegistry::Register<CapsuleCollider>();
    ComponentRegistry::Register<PlaneCollider>();
}
