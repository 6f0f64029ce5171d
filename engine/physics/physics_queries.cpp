// The physics world's queries, filtered by layer and trigger: the closest ray hit, every
// collider on a segment, box sweeps with what the box overlaps at its start, box overlaps, and
// whether a box meets one given collider.
#include "engine/physics/physics_world_impl.h"
#include "engine/physics/segment_shapes.h"
#include "engine/scene/layers.h"

using PhysicsDetail::ChildFilter;
using PhysicsDetail::ColliderEntry;
using PhysicsDetail::QueryBox;
using PhysicsDetail::SegmentContact;

namespace {
// Counts a body's child when the collider behind it passes the query's layers and triggers.
struct ChildContext {
    const btCollisionObject* object;
    uint32_t mask;
    TriggerQuery triggers;
};
// The context is the ChildContext that Raycast passes along with the filter. A child index that
// resolves to no collider is refused, so layers and triggers are judged for each collider and not
// for the body as a whole.
bool AcceptChild(const void* context, int child) {
    auto& c = *static_cast<const ChildContext*>(context);
    ColliderEntry* e = PhysicsWorld::Impl::Resolve(c.object, child);
    return e && PhysicsWorld::Impl::Accept(e, c.mask, c.triggers);
}
}  // namespace

// Collects what the segment from a to b may meet: statics found through the grid, loose statics
// whose bounds it crosses, and the bodies in the world with their triggers. Layers and triggers
// are not looked at here; Raycast and CollidersOnSegment filter the list and do the exact tests.
// The result sits in a member that the next call overwrites.
void PhysicsWorld::Impl::SegmentCandidates(const btVector3& a, const btVector3& b) {
    RefreshGrid();
    // RefreshGrid fills this same scratch vector when it lays the grid out again, so it is emptied
    // after that call and not before.
    gridScratch.clear();
    PhysicsDetail::SegmentProbe probe(a, b);
    grid.Segment(probe, gridScratch);
    for (ColliderEntry* e : loose) {
        const btBroadphaseProxy* proxy = e->object->getBroadphaseHandle();
        if (proxy && probe.Crosses(proxy->m_aabbMin, proxy->m_aabbMax)) gridScratch.push_back(e);
    }
    candidates.clear();
    for (ColliderEntry* e : gridScratch) candidates.push_back({e->id, e->object.get()});
    // Bodies are few and their bounds lag their last step: each is tested exactly.
    for (auto& body : bodies) {
        // Detach drops the Bullet body of an entry until the next Rebuild, and such an entry has
        // nothing to test.
        if (!body->inWorld || !body->body) continue;
        candidates.push_back({body->id, body->body.get()});
        // Only a body's triggers have an object of their own. Its solids are children of the
        // compound and are covered by the body pushed above.
        for (ColliderEntry* e : body->colliders)
            if (e->object && e->object->getBroadphaseHandle())
                candidates.push_back({e->id, e->object.get()});
    }
    // Raycast lets a later candidate win at an equal distance, so this order is what decides ties.
    std::sort(candidates.begin(), candidates.end());
}

// Cuts an endless ray to a finite length, since callers compute an end point from it. No object
// lies farther off than the farthest corner of the broadphase bounds. With bounds from -10 to 10
// on each axis and the origin at 0, that corner is about 17.3 away: an infinite maxDistance
// becomes about 18.3, while 5 stays 5.
float PhysicsWorld::Impl::ReachWithin(Vec3 origin, float maxDistance) {
    btVector3 lo, hi;
    broadphase.getBroadphaseAabb(lo, hi);
    // Inverted bounds mean the broadphase holds nothing, so any finite length will do for an
    // endless ray.
    if (lo.x() > hi.x()) return std::isfinite(maxDistance) ? maxDistance : 1.0f;
    btVector3 o = ToBt(origin);
    btVector3 far((std::max)(std::fabs(o.x() - lo.x()), std::fabs(o.x() - hi.x())),
                  (std::max)(std::fabs(o.y() - lo.y()), std::fabs(o.y() - hi.y())),
                  (std::max)(std::fabs(o.z() - lo.z()), std::fabs(o.z() - hi.z())));
    float reach = float(far.length()) + 1.0f;
    return std::min(maxDistance, reach);
}

void PhysicsWorld::Impl::Fill(RaycastHit& hit, ColliderEntry& e, Vec3 point, Vec3 normal,
                              float distance) {
    hit.collider = e.collider;
    hit.node = &e.collider->Node();
    // A static collider has no body entry, so its hits carry a null rigidbody.
    hit.rigidbody = e.body ? e.body->rb : nullptr;
    hit.point = point;
    hit.normal = normal.Normalized();
    hit.distance = distance;
}

// Walks the candidates while cb.m_closestHitFraction shrinks to the nearest accepted hit, then
// turns that fraction back into a distance. When it returns false, hit is left as the caller
// passed it.
bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                           RaycastHit& hit, TriggerQuery triggers) {
    Impl& m = *_impl;
    m.SyncForQuery();
    float len = direction.Length();
    // Written as a negation so that a NaN maxDistance is refused along with zero and negative
    // ones.
    if (len < 1e-6f || !(maxDistance > 0)) return false;
    Vec3 d = direction / len;
    float reach = m.ReachWithin(origin, maxDistance);
    btVector3 from = ToBt(origin), to = ToBt(origin + d * reach);
    Impl::RayFilter cb(from, to, layerMask, triggers);
    // Boxes and spheres (most of a city) are met exactly here; any other shape by the
    // library's own ray test against that one object. Between equal distances the one made
    // last is reported.
    m.SegmentCandidates(from, to);
    // The identity basis as such: the same poses as from the identity quaternion, without
    // working a matrix out of it every query.
    btTransform rayFrom(btMatrix3x3::getIdentity(), from), rayTo(btMatrix3x3::getIdentity(), to);
    for (const Impl::Candidate& candidate : m.candidates) {
        const btCollisionObject* o = candidate.object;
        if (!cb.needsCollision(const_cast<btBroadphaseProxy*>(o->getBroadphaseHandle()))) continue;
        const btCollisionShape& shape = *o->getCollisionShape();
        if (!PhysicsDetail::HandlesSegments(shape)) {
            // cb keeps the closest fraction for this route too, so library hits and exact hits
            // compete on one scale from 0 to 1.
            btCollisionWorld::rayTestSingle(rayFrom, rayTo, const_cast<btCollisionObject*>(o),
                                            o->getCollisionShape(), o->getWorldTransform(), cb);
            continue;
        }
        ChildContext context{o, layerMask, triggers};
        SegmentContact c;
        // A collider the ray starts inside is not met.
        if (!PhysicsDetail::SegmentMeets(shape, o->getWorldTransform(), from, to, c,
                                         ChildFilter{AcceptChild, &context}) ||
            c.startsInside || c.enter > cb.m_closestHitFraction)
            continue;
        ColliderEntry* e = Impl::Resolve(o, c.child);
        if (!e || !Impl::Accept(e, layerMask, triggers)) continue;
        cb.best = e;
        cb.m_closestHitFraction = c.enter;
        cb.m_collisionObject = o;
        cb.normal = c.normal;
    }
    if (!cb.best) return false;
    // The fraction runs along the shortened ray: 0.2 of a reach of 50 is a distance of 10.
    float distance = float(cb.m_closestHitFraction) * reach;
    m.Fill(hit, *cb.best, origin + d * distance, FromBt(cb.normal), distance);
    return true;
}

// Works in two passes: a contact test at the start pose gives the hits at distance 0, then a sweep
// gives the rest, sorted by fraction. Start hits are pushed first, which keeps the whole list
// nearest first. With a direction of almost no length only the first pass runs.
std::vector<RaycastHit> PhysicsWorld::BoxCastAll(Vec3 center, Vec3 halfExtents, Vec3 direction,
                                                 Quat orientation, float maxDistance,
                                                 uint32_t layerMask, TriggerQuery triggers) {
    Impl& m = *_impl;
    m.SyncForQuery();
    QueryBox qbox(ToBt(Abs(halfExtents)));
    btBoxShape* box = &qbox.shape;
    btTransform start(ToBt(orientation.Normalized()), ToBt(center));
    float len = direction.Length();
    Vec3 d = len > 1e-6f ? direction / len : Vec3{};

    std::vector<RaycastHit> out;
    btCollisionObject probe;
    probe.setCollisionShape(box);
    probe.setWorldTransform(start);
    Impl::StartOverlaps overlaps(&probe, layerMask, triggers, m.overlapScratch);
    m.world.contactTest(&probe, overlaps);
    for (ColliderEntry* e : overlaps.found) {
        RaycastHit h;
        // An overlap at the start has no point of entry, so the box centre is given as the point,
        // and the normal faces back against the direction.
        m.Fill(h, *e, center, -d, 0);
        out.push_back(h);
    }

    if (len > 1e-6f && maxDistance > 0) {
        float reach = m.ReachWithin(center, maxDistance);
        btTransform end = start;
        end.setOrigin(ToBt(center + d * reach));
        Impl::SweepAll sweep(layerMask, triggers);
        m.world.convexSweepTest(box, start, end, sweep, 0);
        std::sort(sweep.hits.begin(), sweep.hits.end(),
                  [](auto& a, auto& b) { return a.fraction < b.fraction; });
        for (auto& h : sweep.hits) {
            // The sweep can meet a collider the box overlapped at its start. That one already has
            // its hit at distance 0, and a second would break the rule of one hit per collider.
            if (std::find(overlaps.found.begin(), overlaps.found.end(), h.e) !=
                overlaps.found.end())
                continue;
            RaycastHit r;
            m.Fill(r, *h.e, FromBt(h.point), FromBt(h.normal), float(h.fraction) * reach);
            out.push_back(r);
        }
    }
    return out;
}

std::vector<Collider*> PhysicsWorld::OverlapBox(Vec3 center, Vec3 halfExtents, Quat orientation,
                                                uint32_t layerMask, TriggerQuery triggers) {
    std::vector<Collider*> out;
    OverlapBox(out, center, halfExtents, orientation, layerMask, triggers);
    return out;
}

void PhysicsWorld::OverlapBox(std::vector<Collider*>& out, Vec3 center, Vec3 halfExtents,
                              Quat orientation, uint32_t layerMask, TriggerQuery triggers) {
    Impl& m = *_impl;
    m.SyncForQuery();
    QueryBox box(ToBt(Abs(halfExtents)));
    // The probe is a temporary object that is never added to the world; contactTest compares it
    // with the world's objects and StartOverlaps gathers the entries.
    btCollisionObject probe;
    probe.setCollisionShape(&box.shape);
    probe.setWorldTransform(btTransform(ToBt(orientation.Normalized()), ToBt(center)));
    Impl::StartOverlaps overlaps(&probe, layerMask, triggers, m.overlapScratch);
    m.world.contactTest(&probe, overlaps);
    for (ColliderEntry* e : overlaps.found) out.push_back(e->collider);
}

// Tests a single pair and not the whole world. A collider that is unregistered, belongs to another
// world or is not placed yet overlaps nothing.
bool PhysicsWorld::BoxOverlaps(const Collider& collider, Vec3 center, Vec3 halfExtents,
                               Quat orientation) {
    Impl& m = *_impl;
    m.SyncForQuery();
    ColliderEntry* e = collider._entry;
    if (!e || collider._world != this || !e->placed) return false;
    // A solid under a body exists only as a child of the compound, so the body is tested for it;
    // triggers and statics have their own object.
    btCollisionObject* object = e->body && !e->desc.trigger ? e->body->body.get() : e->object.get();
    if (!object || !object->getBroadphaseHandle()) return false;
    QueryBox box(ToBt(Abs(halfExtents)));
    btCollisionObject probe;
    probe.setCollisionShape(&box.shape);
    probe.setWorldTransform(btTransform(ToBt(orientation.Normalized()), ToBt(center)));
    // Bounds apart: nothing to test further (what the broadphase would have said).
    btVector3 lo, hi;
    box.shape.getAabb(probe.getWorldTransform(), lo, hi);
    const btBroadphaseProxy& proxy = *object->getBroadphaseHandle();
    if (!TestAabbAgainstAabb2(lo, hi, proxy.m_aabbMin, proxy.m_aabbMax)) return false;
    Impl::StartOverlaps overlaps(&probe, Layers::AllMask, TriggerQuery::Collide, m.overlapScratch);
    m.world.contactPairTest(&probe, object, overlaps);
    // A body's contacts may come from a sibling solid, so the answer is yes only when this very
    // entry was found.
    return std::find(overlaps.found.begin(), overlaps.found.end(), e) != overlaps.found.end();
}

void PhysicsWorld::CollidersOnSegment(std::vector<Collider*>& out, Vec3 from, Vec3 to,
                                      uint32_t layerMask, TriggerQuery triggers) {
    Impl& m = *_impl;
    out.clear();
    m.SyncForQuery();
    // Points less than a millionth of a unit apart give no usable direction; out has been cleared
    // by then, so the caller gets an empty list.
    if ((to - from).SqrLength() < 1e-12f) return;
    btVector3 a = ToBt(from), b = ToBt(to);
    m.SegmentCandidates(a, b);
    // Several solids of a body are separate colliders, so duplicates are judged by collider and
    // not by object.
    auto add = [&](ColliderEntry* e) {
        if (e && Impl::Accept(e, layerMask, triggers) &&
            std::find(out.begin(), out.end(), e->collider) == out.end())
            out.push_back(e->collider);
    };
    Impl::RayFilter there(a, b, layerMask, triggers);
    for (const Impl::Candidate& candidate : m.candidates) {
        const btCollisionObject* o = candidate.object;
        if (!there.needsCollision(const_cast<btBroadphaseProxy*>(o->getBroadphaseHandle())))
            continue;
        Impl::SegmentOnObject(o, a, b, layerMask, triggers, add);
    }
}
