// The simulated world behind colliders and rigid bodies: one fixed step, contacts, queries.
#pragma once

#include <memory>
#include <vector>

#include "engine/physics/physics.h"

class Collider;
class Rigidbody;

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The world of the running engine's PhysicsModule; nullptr without one.
    static PhysicsWorld* Current();

    Vec3 Gravity() const;
    void SetGravity(Vec3 g);

    // One step of `dt` seconds: node poses in, simulate, dynamic bodies out,
    // then trigger enter and exit hooks.
    void Step(float dt);
    // The simulation alone, as one step would run it, without syncing nodes, moves or
    // contacts: what the physics library itself costs for this world (benchmarks).
    void StepSimulationOnly(float dt);
    // Brings the world up to date with nodes moved, activated or changed since
    // the last step. Queries do this themselves.
    void SyncTransforms();
    // Forgets every collider and body (the scene is going away); active ones of
    // the current scene are found again at the next sync.
    void Clear();

    bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                 RaycastHit& hit, TriggerQuery triggers = TriggerQuery::Collide);
    std::vector<RaycastHit> BoxCastAll(Vec3 center, Vec3 halfExtents, Vec3 direction,
                                       Quat orientation, float maxDistance, uint32_t layerMask,
                                       TriggerQuery triggers = TriggerQuery::Collide);
    std::vector<Collider*> OverlapBox(Vec3 center, Vec3 halfExtents, Quat orientation,
                                      uint32_t layerMask,
                                      TriggerQuery triggers = TriggerQuery::Collide);
    // Appends to `out` instead.
    void OverlapBox(std::vector<Collider*>& out, Vec3 center, Vec3 halfExtents, Quat orientation,
                    uint32_t layerMask, TriggerQuery triggers = TriggerQuery::Collide);

    // Whether the box overlaps that one collider (as OverlapBox would find it).
    bool BoxOverlaps(const Collider& collider, Vec3 center, Vec3 halfExtents, Quat orientation);

    // Every collider the segment from `from` to `to` passes through, those holding either
    // end included, into `out` (cleared first), each once, in no particular order.
    void CollidersOnSegment(std::vector<Collider*>& out, Vec3 from, Vec3 to, uint32_t layerMask,
                            TriggerQuery triggers = TriggerQuery::Collide);

    // A run of queries between which the caller changes no node, collider or body: only
    // the first of them brings the world up to date (a bot probing around itself).
    class QueryBatch {
    public:
        QueryBatch();  // on the current world; does nothing without one
        ~QueryBatch();
        QueryBatch(const QueryBatch&) = delete;
        QueryBatch& operator=(const QueryBatch&) = delete;

    private:
        PhysicsWorld* _world;
    };

    // Called from the components' enable and disable hooks (and destructors).
    void Add(Collider& c);
    void Remove(Collider& c);
    void Add(Rigidbody& rb);
    void Remove(Rigidbody& rb);

    struct Impl;

private:
    friend class Rigidbody;
    friend class Collider;
    friend class SegmentShortlist;
    Rigidbody* OwnerOf(const Collider& c) const;
    bool BodyLive(const Rigidbody& rb) const;
    Vec3 BodyVelocity(const Rigidbody& rb) const;
    Vec3 BodyAngularVelocity(const Rigidbody& rb) const;
    void SetBodyVelocity(Rigidbody& rb, Vec3 linear, Vec3 angular);
    // False when the node is newer than the body (moved since the last sync).
    bool BodyPose(const Rigidbody& rb, Vec3& position, Quat& rotation) const;
    // Puts the body where its node is now, without a velocity.
    void PlaceBody(Rigidbody& rb);

    std::unique_ptr<Impl> _impl;
};
