// The colliders of one region of the world, gathered once for many segment tests inside it:
// a camera that tries several places to look from in one step asks the world once, then tests
// each line against the few colliders near it. The answers are those CollidersOnSegment gives.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/vec.h"
#include "engine/physics/physics.h"

class Collider;
class PhysicsWorld;
namespace PhysicsDetail {
struct ShortlistEntry;
}

class SegmentShortlist {
public:
    SegmentShortlist();
    ~SegmentShortlist();
    SegmentShortlist(const SegmentShortlist&) = delete;
    SegmentShortlist& operator=(const SegmentShortlist&) = delete;

    // Which colliders a caller asks about (a camera: only buildings); nullptr keeps all.
    using Keep = bool (*)(const Collider&);

    // Takes in the colliders on `layerMask` (triggers as asked, and those `keep` keeps) that a
    // segment lying inside the box from `lo` to `hi` could pass through. Allocates only to grow
    // past its largest use. With `spare` the box is widened by that many world units on every
    // side, and a later gathering with the same filters whose box lies inside the widened one,
    // in a world changed in nothing it could find, keeps what was gathered: a view that moves
    // a little each step asks the world again only now and then.
    void Gather(Vec3 lo, Vec3 hi, uint32_t layerMask = 0xFFFFFFFFu,
                TriggerQuery triggers = TriggerQuery::Collide, Keep keep = nullptr,
                float spare = 0);

    // Every collider the segment passes through, as Physics::CollidersOnSegment with the
    // gathered layers and triggers reports them, in the same order, less those `keep` leaves
    // out, into `out` (cleared first). A segment that leaves the gathered box, or a world
    // changed since the gathering (a collider moved, came or went), is answered by the world
    // itself (and filtered the same way).
    void OnSegment(std::vector<Collider*>& out, Vec3 from, Vec3 to);

    // False when no segment inside the box from `lo` to `hi` can meet a gathered collider: a
    // caller about to test several lines within it may skip them all. True whenever that cannot
    // be told from the shortlist (the box leaves the gathered one, the world changed).
    bool MayMeet(Vec3 lo, Vec3 hi);

    // Colliders gathered (each once); for tests and measurements.
    size_t Size() const;

private:
    bool Holds(Vec3 p) const;
    bool Current() const;

    std::vector<PhysicsDetail::ShortlistEntry> _entries;
    Vec3 _lo, _hi;
    uint32_t _mask = 0xFFFFFFFFu;
    TriggerQuery _triggers = TriggerQuery::Collide;
    Keep _keep = nullptr;
    PhysicsWorld* _world = nullptr;
    uint64_t _worldVersion = 0;  // the world's layout when gathered
    // No body has a collider the filters keep: only static changes can alter the answers.
    bool _staticOnly = false;
};
