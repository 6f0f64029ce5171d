// Segments against the simple shapes a scene is made of (boxes, spheres, and bodies built
// of them), worked out exactly: far cheaper than the library's general convex ray cast,
// which ray queries fall back on for every other shape. Inside engine/physics only.
#pragma once

#include <btBulletDynamicsCommon.h>

namespace PhysicsDetail {

// Where a segment from `a` to `b` meets one shape, in fractions of its length.
struct SegmentContact {
    btScalar enter = 0, leave = 1;  // the part of the segment inside the shape
    bool startsInside = false;      // `a` lies inside: there is no surface where it enters
    btVector3 normal{0, 0, 0};      // the world normal where it enters (unless it starts inside)
    int child = -1;                 // the compound child met, -1 for a plain shape
};

// Whether the shape (and each child of a compound) is one this file handles.
bool HandlesSegments(const btCollisionShape& shape);

// Which children of a compound count (the query's layers and triggers); nullptr: all.
struct ChildFilter {
    bool (*accept)(const void* context, int child) = nullptr;
    const void* context = nullptr;
    bool operator()(int child) const { return !accept || accept(context, child); }
};

// The earliest contact of the segment with the shape at `pose`, if it meets it. For a
// compound: the counted child entered first, a child holding `a` only when none is entered.
bool SegmentMeets(const btCollisionShape& shape, const btTransform& pose, const btVector3& a,
                  const btVector3& b, SegmentContact& contact, ChildFilter children = {});

}  // namespace PhysicsDetail
