// Gathering the colliders of a region once, and testing segments inside it against them alone.
#include "engine/physics/segment_shortlist.h"

#include "engine/physics/physics_world_impl.h"

using PhysicsDetail::ShortlistEntry;

namespace {
// Bounds are widened by this much (world units), as the static grid widens its own, so that
// float rounding never loses a shape the exact test would meet.
constexpr btScalar Pad = btScalar(1e-3);

// Whether any collider behind the world object (a body holds several) is one the caller keeps.
bool AnyKept(const btCollisionObject& o, SegmentShortlist::Keep keep) {
    if (o.getUserIndex() == PhysicsDetail::KindBody) {
        for (ColliderEntry* e : static_cast<const BodyEntry*>(o.getUserPointer())->solids)
            if (keep(*e->collider)) return true;
        return false;
    }
    ColliderEntry* e = PhysicsWorld::Impl::Resolve(&o, -1);
    return e && keep(*e->collider);
}

// Bounds of an object's shape where it stands now (a body's broadphase bounds lag its step).
void FreshBounds(const btCollisionObject& o, btVector3& lo, btVector3& hi) {
    o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
}
}  // namespace

SegmentShortlist::SegmentShortlist() = default;
SegmentShortlist::~SegmentShortlist() = default;

size_t SegmentShortlist::Size() const {
    return _entries.size();
}

void SegmentShortlist::Gather(Vec3 lo, Vec3 hi, uint32_t layerMask, TriggerQuery triggers,
                              Keep keep, float spare) {
    Vec3 least{std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::min(lo.z, hi.z)};
    Vec3 most{std::max(lo.x, hi.x), std::max(lo.y, hi.y), std::max(lo.z, hi.z)};
    if (_world && layerMask == _mask && triggers == _triggers && keep == _keep && Holds(least) &&
        Holds(most) && Current())
        return;
    _entries.clear();
    _keep = keep;
    spare = std::max(spare, 0.0f);
    _lo = least - Vec3{spare, spare, spare};
    _hi = most + Vec3{spare, spare, spare};
    _mask = layerMask;
    _triggers = triggers;
    _world = PhysicsWorld::Current();
    if (!_world) return;
    PhysicsWorld::Impl& m = *_world->_impl;
    m.SyncForQuery();
    m.RefreshGrid();
    // Whether some body could take part: then its every step counts as a change.
    _staticOnly = true;
    for (auto& body : m.bodies) {
        if (!body->inWorld || !body->body) continue;
        for (ColliderEntry* e : body->colliders)
            if (!keep || keep(*e->collider)) _staticOnly = false;
    }
    _worldVersion = _staticOnly ? m.staticVersion : m.layoutVersion;

    const btVector3 pad(Pad, Pad, Pad);
    const btVector3 boxLo = ToBt(_lo) - pad, boxHi = ToBt(_hi) + pad;
    // What the segment queries would take as candidates, kept when it reaches into the box.
    PhysicsWorld::Impl::RayFilter filter(boxLo, boxHi, layerMask, triggers);
    auto take = [&](uint64_t id, const btCollisionObject* o, btVector3 objectLo,
                    btVector3 objectHi) {
        if (!o->getBroadphaseHandle() ||
            !filter.needsCollision(const_cast<btBroadphaseProxy*>(o->getBroadphaseHandle())))
            return;
        if (keep && !AnyKept(*o, keep)) return;
        objectLo -= pad;
        objectHi += pad;
        if (TestAabbAgainstAabb2(boxLo, boxHi, objectLo, objectHi))
            _entries.push_back({id, o, objectLo, objectHi});
    };
    m.gridScratch.clear();
    m.grid.Box(boxLo, boxHi, m.gridScratch);
    for (ColliderEntry* e : m.gridScratch) {
        const btBroadphaseProxy& proxy = *e->object->getBroadphaseHandle();
        take(e->id, e->object.get(), proxy.m_aabbMin, proxy.m_aabbMax);
    }
    for (ColliderEntry* e : m.loose)
        if (const btBroadphaseProxy* proxy = e->object->getBroadphaseHandle())
            take(e->id, e->object.get(), proxy->m_aabbMin, proxy->m_aabbMax);
    btVector3 objectLo, objectHi;
    for (auto& body : m.bodies) {
        if (!body->inWorld || !body->body) continue;
        if (!keep || AnyKept(*body->body, keep)) {
            FreshBounds(*body->body, objectLo, objectHi);
            take(body->id, body->body.get(), objectLo, objectHi);
        }
        for (ColliderEntry* e : body->colliders)
            if (e->object && e->object->getBroadphaseHandle()) {
                FreshBounds(*e->object, objectLo, objectHi);
                take(e->id, e->object.get(), objectLo, objectHi);
            }
    }
    std::sort(_entries.begin(), _entries.end());
}

bool SegmentShortlist::Holds(Vec3 p) const {
    return p.x >= _lo.x && p.x <= _hi.x && p.y >= _lo.y && p.y <= _hi.y && p.z >= _lo.z &&
           p.z <= _hi.z;
}

bool SegmentShortlist::Current() const {
    if (!_world || _world != PhysicsWorld::Current()) return false;
    PhysicsWorld::Impl& m = *_world->_impl;
    m.SyncForQuery();
    return (_staticOnly ? m.staticVersion : m.layoutVersion) == _worldVersion;
}

bool SegmentShortlist::MayMeet(Vec3 lo, Vec3 hi) {
    if (!Holds(lo) || !Holds(hi) || !Current()) return true;
    const btVector3 a = ToBt(lo), b = ToBt(hi);
    for (const ShortlistEntry& entry : _entries)
        if (TestAabbAgainstAabb2(a, b, entry.lo, entry.hi)) return true;
    return false;
}

void SegmentShortlist::OnSegment(std::vector<Collider*>& out, Vec3 from, Vec3 to) {
    out.clear();
    // The box holds both ends, so the whole segment.
    if (!Holds(from) || !Holds(to) || !Current()) {
        Physics::CollidersOnSegment(out, from, to, _mask, _triggers);
        if (_keep) std::erase_if(out, [this](const Collider* c) { return !_keep(*c); });
        return;
    }
    if ((to - from).SqrLength() < 1e-12f) return;
    btVector3 a = ToBt(from), b = ToBt(to);
    PhysicsDetail::SegmentProbe probe(a, b);
    auto add = [&](ColliderEntry* e) {
        if (e && PhysicsWorld::Impl::Accept(e, _mask, _triggers) &&
            (!_keep || _keep(*e->collider)) &&
            std::find(out.begin(), out.end(), e->collider) == out.end())
            out.push_back(e->collider);
    };
    for (const ShortlistEntry& entry : _entries)
        if (probe.Crosses(entry.lo, entry.hi))
            PhysicsWorld::Impl::SegmentOnObject(entry.object, a, b, _mask, _triggers, add);
}
