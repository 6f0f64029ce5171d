// Physics queries for game code (rays, box sweeps, overlaps) and component registration.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "engine/math/vec.h"

class Collider;
class Rigidbody;
class SceneNode;

struct RaycastHit {
    Collider* collider = nullptr;
    SceneNode* node = nullptr;       // the collider's node (its tag, name, layer)
    Rigidbody* rigidbody = nullptr;  // the body carrying the collider, if any
    Vec3 point;                      // world position of the hit
    Vec3 normal;                     // surface normal at the hit, unit length
    float distance = 0;              // world units from the origin along the direction
};

// Whether a query reports trigger colliders.
enum class TriggerQuery { Collide, Ignore };

namespace Physics {
inline constexpr float Infinity = std::numeric_limits<float>::infinity();

// Every layer but one named "Ignore Raycast", when the scene names one.
uint32_t DefaultRaycastLayers();

// The closest collider on the ray within `maxDistance`. A collider the origin
// lies inside is not hit. False when nothing is hit or no physics is running.
bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, RaycastHit& hit,
             TriggerQuery triggers = TriggerQuery::Collide);
bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = Infinity,
             uint32_t layerMask = DefaultRaycastLayers(),
             TriggerQuery triggers = TriggerQuery::Collide);

// Every collider a box (half extents, rotation) touches while moving from
// `center` along `direction` for `maxDistance`, those it overlaps at the start
// included (distance 0). One hit per collider, nearest first.
std::vector<RaycastHit> BoxCastAll(Vec3 center, Vec3 halfExtents, Vec3 direction,
                                   Quat orientation = {}, float maxDistance = Infinity,
                                   uint32_t layerMask = DefaultRaycastLayers(),
                                   TriggerQuery triggers = TriggerQuery::Collide);

// Every collider the box overlaps.
std::vector<Collider*> OverlapBox(Vec3 center, Vec3 halfExtents, Quat orientation = {},
                                  uint32_t layerMask = 0xFFFFFFFFu,
                                  TriggerQuery triggers = TriggerQuery::Collide);
// The same into `out` (cleared first), for callers that ask every frame.
void OverlapBox(std::vector<Collider*>& out, Vec3 center, Vec3 halfExtents, Quat orientation = {},
                uint32_t layerMask = 0xFFFFFFFFu, TriggerQuery triggers = TriggerQuery::Collide);

// Whether the box overlaps that one collider: what OverlapBox would say of it, without
// looking at anything else.
bool BoxOverlaps(const Collider& collider, Vec3 center, Vec3 halfExtents, Quat orientation = {});

// Every collider the segment from `from` to `to` passes through, those holding either end
// included (not one holding both), into `out` (cleared first), each once, in no particular
// order.
void CollidersOnSegment(std::vector<Collider*>& out, Vec3 from, Vec3 to,
                        uint32_t layerMask = 0xFFFFFFFFu,
                        TriggerQuery triggers = TriggerQuery::Collide);
}  // namespace Physics

// Makes Rigidbody and the colliders known to scene files and Instantiate.
void RegisterPhysicsComponents();
