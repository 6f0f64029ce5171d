// Exact segment tests: slabs for boxes, a quadratic for spheres, children for compounds.
#include "engine/physics/segment_shapes.h"

#include <algorithm>
#include <cmath>

namespace PhysicsDetail {
namespace {

// In the box's own space it is axis-aligned: clip the segment against each pair of faces.
bool SegmentBox(const btBoxShape& box, const btTransform& pose, const btVector3& a,
                const btVector3& b, SegmentContact& c) {
    btVector3 half = box.getHalfExtentsWithMargin();
    btVector3 la = pose.invXform(a), lb = pose.invXform(b);
    btScalar enter = 0, leave = 1;
    // Stays -1 until a face is crossed after the start, which is how a start inside the box is
    // told apart below.
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        btScalar d = lb[i] - la[i];
        // Parallel to this pair of faces, the segment lies between them for its whole length or
        // misses the box; dividing by d would be meaningless.
        if (std::fabs(d) < btScalar(1e-12)) {
            if (la[i] < -half[i] || la[i] > half[i]) return false;
            continue;
        }
        // With half 1 and x running from -3 to 1, d is 4, t0 is 0.5 and t1 is 1. Travel the other
        // way gives them in reverse, hence the swap.
        btScalar t0 = (-half[i] - la[i]) / d, t1 = (half[i] - la[i]) / d;
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > enter) {
            enter = t0;
            axis = i;
        }
        // Since leave begins at 1 and enter at 0, a box beyond the end or behind the start also
        // fails the next test.
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    c.enter = enter;
    c.leave = leave;
    c.startsInside = axis < 0;
    c.child = -1;
    if (axis >= 0) {
        btVector3 n(0, 0, 0);
        // The entered face looks back against the travel: moving toward +x enters through the -x
        // face.
        n[axis] = lb[axis] > la[axis] ? -1 : 1;
        c.normal = pose.getBasis() * n;
    }
    return true;
}

// Solves dd*t*t + 2*md*t + mm = 0 for the fractions where the segment crosses the surface. With
// radius 1 at the origin and x running from -3 to 1, dd is 16, md -12 and mm 8, so the root is 4
// and the fractions are 0.5 and 1.
bool SegmentSphere(const btSphereShape& sphere, const btTransform& pose, const btVector3& a,
                   const btVector3& b, SegmentContact& c) {
    btScalar r = sphere.getRadius();
    btVector3 centre = pose.getOrigin();
    btVector3 d = b - a, m = a - centre;
    btScalar dd = d.dot(d), md = m.dot(d), mm = m.dot(m) - r * r;
    if (mm <= 0) {  // `a` is inside
        btScalar leave =
            dd > 0 ? (-md + std::sqrt(std::max(btScalar(0), md * md - dd * mm))) / dd : 0;
        c.enter = 0;
        c.leave = std::min(btScalar(1), leave);
        c.startsInside = true;
        c.child = -1;
        return true;
    }
    // A segment of no length that starts outside meets nothing, and dd is a divisor below.
    if (dd <= 0) return false;
    btScalar disc = md * md - dd * mm;
    if (disc < 0) return false;
    btScalar root = std::sqrt(disc);
    btScalar t0 = (-md - root) / dd, t1 = (-md + root) / dd;
    // The endless line hits the sphere, but beyond the end of the segment or behind its start.
    if (t0 > 1 || t1 < 0) return false;
    c.enter = std::max(btScalar(0), t0);
    c.leave = std::min(btScalar(1), t1);
    c.startsInside = false;
    c.child = -1;
    btVector3 n = a + d * c.enter - centre;
    // A sphere of radius zero is met at its very centre, where no direction exists, so up is used.
    c.normal = n.length2() > 0 ? n.normalized() : btVector3(0, 1, 0);
    return true;
}

bool SegmentPlain(const btCollisionShape& shape, const btTransform& pose, const btVector3& a,
                  const btVector3& b, SegmentContact& c) {
    switch (shape.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE:
            return SegmentBox(static_cast<const btBoxShape&>(shape), pose, a, b, c);
        case SPHERE_SHAPE_PROXYTYPE:
            return SegmentSphere(static_cast<const btSphereShape&>(shape), pose, a, b, c);
        default:
            return false;
    }
}

bool Plain(const btCollisionShape& shape) {
    int type = shape.getShapeType();
    return type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE;
}

}  // namespace

bool HandlesSegments(const btCollisionShape& shape) {
    if (Plain(shape)) return true;
    if (shape.getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return false;
    const auto& compound = static_cast<const btCompoundShape&>(shape);
    // A compound inside a compound is refused, while an empty one passes and is then never met.
    for (int i = 0; i < compound.getNumChildShapes(); ++i)
        if (!Plain(*compound.getChildShape(i))) return false;
    return true;
}

bool SegmentMeets(const btCollisionShape& shape, const btTransform& pose, const btVector3& a,
                  const btVector3& b, SegmentContact& contact, ChildFilter children) {
    if (shape.getShapeType() != COMPOUND_SHAPE_PROXYTYPE)
        return SegmentPlain(shape, pose, a, b, contact);
    const auto& compound = static_cast<const btCompoundShape&>(shape);
    bool entered = false, holding = false;
    for (int i = 0; i < compound.getNumChildShapes(); ++i) {
        if (!children(i)) continue;
        SegmentContact c;
        if (!SegmentPlain(*compound.getChildShape(i), pose * compound.getChildTransform(i), a, b,
                          c))
            continue;
        c.child = i;
        if (!c.startsInside) {
            // A child holding the start has enter 0 and would win on the number alone, so the
            // first entered child replaces it regardless. On a tie the lower index stays.
            if (!entered || c.enter < contact.enter) contact = c;
            entered = true;
        } else if (!entered && !holding) {
            contact = c;
            holding = true;
        }
    }
    return entered || holding;
}

}  // namespace PhysicsDetail
