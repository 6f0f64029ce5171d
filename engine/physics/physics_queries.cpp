// The physics world's queries: the closest ray hit, box sweeps with what the box overlaps at
// its start, and box overlaps, filtered by layer and trigger.
#include "engine/physics/physics_world_impl.h"

using PhysicsDetail::ColliderEntry;
using PhysicsDetail::QueryBox;

float PhysicsWorld::Impl::ReachWithin(Vec3 origin, float maxDistance) {
    btVector3 lo, hi;
    broadphase.getBroadphaseAabb(lo, hi);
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
    hit.rigidbody = e.body ? e.body->rb : nullptr;
    hit.point = point;
    hit.normal = normal.Normalized();
    hit.distance = distance;
}

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                           RaycastHit& hit, TriggerQuery triggers) {
    Impl& m = *_impl;
    m.SyncForQuery();
    float len = direction.Length();
    if (len < 1e-6f || !(maxDistance > 0)) return false;
    Vec3 d = direction / len;
    float reach = m.ReachWithin(origin, maxDistance);
    btVector3 from = ToBt(origin), to = ToBt(origin + d * reach);
    Impl::RayFilter cb(from, to, layerMask, triggers);
    m.world.rayTest(from, to, cb);
    if (!cb.best) return false;
    float distance = float(cb.m_closestHitFraction) * reach;
    m.Fill(hit, *cb.best, origin + d * distance, FromBt(cb.normal), distance);
    return true;
}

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
    btCollisionObject probe;
    probe.setCollisionShape(&box.shape);
    probe.setWorldTransform(btTransform(ToBt(orientation.Normalized()), ToBt(center)));
    Impl::StartOverlaps overlaps(&probe, layerMask, triggers, m.overlapScratch);
    m.world.contactTest(&probe, overlaps);
    for (ColliderEntry* e : overlaps.found) out.push_back(e->collider);
}

namespace {
// Every accepted collider a ray enters, once each.
struct SegmentAll : btCollisionWorld::RayResultCallback {
    uint32_t mask;
    TriggerQuery triggers;
    std::vector<Collider*>& out;
    SegmentAll(uint32_t m, TriggerQuery t, std::vector<Collider*>& o)
        : mask(m), triggers(t), out(o) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == PhysicsDetail::KindBody) return true;
        ColliderEntry* e = PhysicsWorld::Impl::Resolve(o, -1);
        return e && PhysicsWorld::Impl::Accept(e, mask, triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderEntry* e = PhysicsWorld::Impl::Resolve(r.m_collisionObject, child);
        if (e && PhysicsWorld::Impl::Accept(e, mask, triggers) &&
            std::find(out.begin(), out.end(), e->collider) == out.end())
            out.push_back(e->collider);
        m_collisionObject = r.m_collisionObject;
        return m_closestHitFraction;  // keep the whole length
    }
};
}  // namespace

void PhysicsWorld::CollidersOnSegment(std::vector<Collider*>& out, Vec3 from, Vec3 to,
                                      uint32_t layerMask, TriggerQuery triggers) {
    Impl& m = *_impl;
    out.clear();
    m.SyncForQuery();
    if ((to - from).SqrLength() < 1e-12f) return;
    // A ray reports the shapes it enters, not one it starts inside; cast both ways, so that a
    // shape holding one end is entered from the other.
    SegmentAll cb(layerMask, triggers, out);
    m.world.rayTest(ToBt(from), ToBt(to), cb);
    m.world.rayTest(ToBt(to), ToBt(from), cb);
}
