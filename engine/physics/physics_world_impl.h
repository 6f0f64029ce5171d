// Inside the physics world: the entries behind colliders and bodies, and the Bullet world
// they live in. Shared by the world's sources (bookkeeping and sync, stepping and triggers,
// queries); nothing outside engine/physics includes it.
#pragma once

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/segment_shapes.h"
#include "engine/physics/static_grid.h"
#include "engine/scene/scene.h"

namespace PhysicsDetail {
struct BodyEntry;

// Tells world objects apart through btCollisionObject::getUserIndex().
enum ObjectKind : int { KindNone = 0, KindCollider = 1, KindBody = 2 };

struct ColliderEntry {
    uint64_t id = 0;
    size_t slot = 0;
    Collider* collider = nullptr;
    BodyEntry* body = nullptr;  // the carrying body; nullptr for a static collider
    bool placed = false;        // static object built, or listed on its body
    ColliderShape desc;         // as built
    Vec3 scale{1, 1, 1};        // the node scale the shape was built with
    std::unique_ptr<btCollisionShape> shape;
    // The static object, or for a trigger on a body the object riding along with it.
    std::unique_ptr<btCollisionObject> object;
    btTransform offset = btTransform::getIdentity();  // shape pose from the centre point
    btTransform local = btTransform::getIdentity();   // shape pose in body space
    int childIndex = -1;                              // in the body's compound (solid only)
    unsigned poseVersion = 0;  // static: node pose version; on a body: relative to the body
    // A static collider is either laid out on the world's grid (its slot there) or loose,
    // waiting for the grid's next build (it is new or moved since the last).
    int gridSlot = -1;
    bool loose = false;
    // The collider's own type, so that the check for changed fields needs no virtual call.
    enum class Type { Box, Sphere, Capsule, Plane, Other } type = Type::Other;

    // Whether the collider's fields still describe the shape as built.
    bool ShapeUnchanged() const {
        const Collider& c = *collider;
        if (c.isTrigger != desc.trigger || !(c.center == desc.center)) return false;
        switch (type) {
            case Type::Box:
                return static_cast<const BoxCollider&>(c).size == desc.size;
            case Type::Plane: {
                Vec2 s = static_cast<const PlaneCollider&>(c).size;
                return s.x == desc.size.x && s.y == desc.size.z;
            }
            case Type::Sphere:
                return static_cast<const SphereCollider&>(c).radius == desc.size.x;
            default:
                return c.Shape() == desc;
        }
    }
};

struct BodySettings {
    float mass = 1;
    bool kinematic = false, gravity = true, freezeX = false, freezeY = false, freezeZ = false;
    bool operator==(const BodySettings&) const = default;
};

struct BodyEntry {
    uint64_t id = 0;
    size_t slot = 0;
    Rigidbody* rb = nullptr;
    std::vector<ColliderEntry*> colliders;
    std::vector<ColliderEntry*> solids;  // by compound child index
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btSphereShape> placeholder;  // the shape of a body with no solid collider
    std::unique_ptr<btRigidBody> body;
    bool inWorld = false;
    bool needsRebuild = true;
    bool movedKinematic = false;
    BodySettings settings;
    unsigned poseVersion = 0;
};
}  // namespace PhysicsDetail

namespace PhysicsDetail {
// One world object a SegmentShortlist holds: what a segment query would take as a candidate,
// with bounds worked out once for all the segments tested against it.
struct ShortlistEntry {
    uint64_t id;  // the order the queries report in
    const btCollisionObject* object;
    btVector3 lo, hi;
    bool operator<(const ShortlistEntry& o) const { return id < o.id; }
};
}  // namespace PhysicsDetail

using PhysicsDetail::BodyEntry;
using PhysicsDetail::BodySettings;
using PhysicsDetail::ColliderEntry;

namespace PhysicsDetail {
inline btVector3 ToBt(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion ToBt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline Vec3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline Quat FromBt(const btQuaternion& q) {
    return Quat{q.x(), q.y(), q.z(), q.w()}.Normalized();
}

inline btTransform NodePose(const Transform& t) {
    return btTransform(ToBt(t.Rotation()), ToBt(t.Position()));
}

inline Vec3 Abs(Vec3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

inline float Axis(Vec3 v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

constexpr float MinExtent = 1e-4f;
// Bodies stop this far short of what a move would run into, so they rest beside it.
constexpr float MoveSkin = 0.01f;

inline BodySettings SettingsOf(const Rigidbody& rb) {
    return {
        rb.mass,           rb.isKinematic, rb.useGravity, rb.freezeRotationX, rb.freezeRotationY,
        rb.freezeRotationZ};
}

// Frozen axes take no spin at all, however it is given.
inline btVector3 Unfrozen(const BodySettings& s, const btVector3& w) {
    return {s.freezeX ? 0 : w.x(), s.freezeY ? 0 : w.y(), s.freezeZ ? 0 : w.z()};
}

inline btVector3 BoxHalf(btVector3 half) {
    half.setMax(btVector3(MinExtent, MinExtent, MinExtent));
    return half;
}
// The margin lies inside the extents; thin boxes need a thin one.
inline btScalar BoxMargin(const btVector3& half) {
    return std::min(btScalar(0.04), btScalar(0.2) * half[half.minAxis()]);
}
inline std::unique_ptr<btBoxShape> MakeBox(btVector3 half) {
    half = BoxHalf(half);
    auto box = std::make_unique<btBoxShape>(half);
    box->setMargin(BoxMargin(half));
    return box;
}
// A query's box, on the stack: queries run every frame.
struct QueryBox {
    btVector3 half;
    btBoxShape shape;
    explicit QueryBox(btVector3 h) : half(BoxHalf(h)), shape(half) {
        shape.setMargin(BoxMargin(half));
    }
};
}  // namespace PhysicsDetail

using PhysicsDetail::Abs;
using PhysicsDetail::Axis;
using PhysicsDetail::FromBt;
using PhysicsDetail::MakeBox;
using PhysicsDetail::MinExtent;
using PhysicsDetail::MoveSkin;
using PhysicsDetail::NodePose;
using PhysicsDetail::SettingsOf;
using PhysicsDetail::ToBt;
using PhysicsDetail::Unfrozen;

namespace PhysicsDetail {
// The library's default pools hold 4096 contact manifolds and 4096 pair algorithms, over 4 MB
// written through at start. A world of ours has a few bodies among static colliders, so a
// few dozen contacts at most; past the pools the library takes from the heap, as it would
// past its defaults.
constexpr int ManifoldPool = 256;
constexpr int AlgorithmPool = 256;
inline btDefaultCollisionConstructionInfo PoolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = ManifoldPool;
    info.m_defaultMaxCollisionAlgorithmPoolSize = AlgorithmPool;
    return info;
}
}  // namespace PhysicsDetail

struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration config{PhysicsDetail::PoolSizes()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    // Which pairs of world objects meet: never two parts of one body or two
    // static colliders; solid pairs only when a dynamic body takes part.
    struct Filter : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            Party a = Describe(static_cast<const btCollisionObject*>(p0->m_clientObject));
            Party b = Describe(static_cast<const btCollisionObject*>(p1->m_clientObject));
            if (a.empty || b.empty || a.owner == b.owner) return false;
            if (!a.trigger && !b.trigger) return a.dynamic || b.dynamic;
            return true;
        }
    } filter;

    struct Party {
        const void* owner = nullptr;
        bool trigger = false, dynamic = false, empty = false;
    };

    std::vector<std::unique_ptr<ColliderEntry>> colliders;
    std::vector<std::unique_ptr<BodyEntry>> bodies;
    uint64_t nextId = 1;
    bool ownersDirty = false;
    bool needsScan = true;
    uint64_t shapeWritesSeen = ~uint64_t(0);  // ShapeFieldWrites::count at the last field check
    // Query batches (PhysicsWorld::QueryBatch): nesting depth, and whether the batch's first
    // query has synced.
    int batchDepth = 0;
    bool batchSynced = false;
    void SyncForQuery() {
        if (batchDepth > 0 && batchSynced) return;
        Sync();
        batchSynced = batchDepth > 0;
    }

    struct Pair {
        uint64_t a, b;
        ColliderEntry *ea, *eb;
        bool operator<(const Pair& o) const { return a != o.a ? a < o.a : b < o.b; }
        bool operator==(const Pair& o) const { return a == o.a && b == o.b; }
    };
    std::vector<Pair> pairs, scratchPairs;

    struct Moved {
        BodyEntry* body;
        btVector3 velocity;
        btScalar friction;
    };
    std::vector<Moved> moved;
    std::vector<ColliderEntry*> overlapScratch;  // reused by every box query

    // ---- the static colliders' grid (segment and ray queries) ---------------

    PhysicsDetail::StaticGrid grid;
    std::vector<ColliderEntry*> loose;  // static colliders not laid out on the grid
    // A static object is placed, moved (off the grid), or taken out of the world.
    void Lay(ColliderEntry& e);
    void Loosen(ColliderEntry& e);
    void Unlay(ColliderEntry& e);
    // Lays every static collider out again once enough of them are loose.
    void RefreshGrid();

    // What a segment from `a` to `b` may meet: the static colliders whose bounds it crosses,
    // every body and the triggers riding on them, by the order their entries were made in
    // (so that what the queries report does not hang on how the grid is laid out).
    struct Candidate {
        uint64_t id;
        const btCollisionObject* object;
        bool operator<(const Candidate& o) const { return id < o.id; }
    };
    void SegmentCandidates(const btVector3& a, const btVector3& b);
    std::vector<Candidate> candidates;
    std::vector<ColliderEntry*> gridScratch;

    Impl();
    ~Impl();

    static Party Describe(const btCollisionObject* o);

    // The collider behind a world object (and the compound child index for a body).
    static ColliderEntry* Resolve(const btCollisionObject* o, int child);

    static bool Accept(const ColliderEntry* e, uint32_t mask, TriggerQuery triggers);

    // ---- shapes -------------------------------------------------------------

    // Builds e.shape and e.offset from the collider's description and node scale.
    void BuildShape(ColliderEntry& e);

    static btTransform ColliderPose(const ColliderEntry& e);

    // ---- static colliders ---------------------------------------------------

    void BuildStatic(ColliderEntry& e);

    void SyncStatic(ColliderEntry& e);

    // ---- bodies -------------------------------------------------------------

    BodyEntry* FindOwner(const ColliderEntry& e) const;

    // Takes a body and the triggers riding on it out of the simulation.
    void TakeOut(BodyEntry& b);

    void ApplySettings(BodyEntry& b, const BodySettings& s);

    void Rebuild(BodyEntry& b);

    void SyncBody(BodyEntry& b);

    // Triggers on a body follow it.
    void PlaceRiders(BodyEntry& b);

    // ---- membership ---------------------------------------------------------

    void Detach(ColliderEntry& e);

    void Attach(ColliderEntry& e, BodyEntry* owner);

    void AssignOwners();

    void Scan();

    PhysicsWorld* owner = nullptr;

    void AddCollider(Collider& c);

    void AddBody(Rigidbody& rb);

    void RemoveCollider(Collider& c);

    void RemoveBody(Rigidbody& rb);

    void Clear();

    // Brings the Bullet objects up to date: moved nodes (through the transforms' moved list),
    // changed shapes and body settings, colliders that changed body.
    void Sync();
    // Whether nothing Sync looks at changed since it last ran: no node moved, no shape field
    // written, no membership or body setting changed and no step simulated.
    bool Unchanged() const;
    bool steppedSinceSync = false;
    void SyncMovedUnder(SceneNode& node);
    // Moves on whenever what the queries would find may have changed: a sync that had work,
    // a step, a collider or body added or removed (see SegmentShortlist). Drawn from one clock
    // for every world, so that no two worlds ever share a value.
    static inline uint64_t layoutClock = 0;
    uint64_t layoutVersion = ++layoutClock;
    // The part of those changes that is not a body's motion: static colliders moved, built
    // again or turned into riders, and colliders or bodies added or removed. A shortlist that
    // no body can take part in stays good while this stands.
    uint64_t staticVersion = ++layoutClock;
    void Relayout() { layoutVersion = ++layoutClock; }
    void Restatic() { layoutVersion = staticVersion = ++layoutClock; }

    // ---- moves --------------------------------------------------------------

    // Sweeps are stopped by what does not give way and that the move runs into.
    struct MoveSweep : btCollisionWorld::ClosestConvexResultCallback {
        BodyEntry* self;
        btVector3 motion;
        MoveSweep(BodyEntry* b, const btVector3& from, const btVector3& to)
            : ClosestConvexResultCallback(from, to), self(b), motion(to - from) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (!o->hasContactResponse() || !o->isStaticOrKinematicObject()) return false;
            Party p = Describe(o);
            return !p.empty && p.owner != self;
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool inWorld) override {
            btVector3 n = inWorld ? r.m_hitNormalLocal
                                  : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                        r.m_hitNormalLocal;
            // Surfaces the move slides along or leaves (the ground under it) do not stop it.
            if (n.dot(motion) >= -1e-3f * motion.length()) return m_closestHitFraction;
            return ClosestConvexResultCallback::addSingleResult(r, true);
        }
    };

    struct MoveStop {
        btScalar fraction = 1;  // of the way from start to target the body can travel
        btVector3 normal{0, 0, 0};
    };

    MoveStop SweepMove(BodyEntry& b, const btTransform& from, const btTransform& to);

    // Where a move from `pose` toward `target` ends: at what stops it, after
    // sliding the rest of the way along its surface.
    btVector3 MoveReach(BodyEntry& b, const btTransform& pose, const btVector3& target);

    void ApplyMoves(float dt);

    void WriteBack();

    // ---- trigger contacts ---------------------------------------------------

    struct TriggerEvent {
        bool enter;
        Ref<Collider> a, b;
        uint64_t ida, idb;
        Ref<SceneNode> bodyNodeA, bodyNodeB;
    };

    static bool StillIn(const Ref<Collider>& c, uint64_t id);

    // Fills triggerEvents with the contacts begun and ended in the last step.
    void DiffTriggerPairs();

    void DeliverTo(SceneNode* node, const TriggerEvent& ev, const Ref<Collider>& other);

    void Deliver();
    // Reused step after step (hooks run from Deliver never step the world again).
    std::vector<TriggerEvent> triggerEvents;
    std::vector<Ref<Component>> deliverTargets;

    // ---- queries ------------------------------------------------------------

    // Infinite (or huge) query lengths are cut to the extent of the world, so a
    // float hit fraction still gives exact distances.
    float ReachWithin(Vec3 origin, float maxDistance);

    void Fill(RaycastHit& hit, ColliderEntry& e, Vec3 point, Vec3 normal, float distance);

    struct RayFilter : btCollisionWorld::ClosestRayResultCallback {
        uint32_t mask;
        TriggerQuery triggers;
        ColliderEntry* best = nullptr;
        btVector3 normal;
        RayFilter(const btVector3& from, const btVector3& to, uint32_t m, TriggerQuery t)
            : ClosestRayResultCallback(from, to), mask(m), triggers(t) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (o->getUserIndex() == PhysicsDetail::KindBody) return true;
            ColliderEntry* e = Resolve(o, -1);
            return e && Accept(e, mask, triggers);
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool inWorld) override {
            int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            ColliderEntry* e = Resolve(r.m_collisionObject, child);
            if (!e || !Accept(e, mask, triggers) || r.m_hitFraction > m_closestHitFraction)
                return m_closestHitFraction;
            best = e;
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            normal = inWorld
                         ? r.m_hitNormalLocal
                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            return r.m_hitFraction;
        }
    };

    struct StartOverlaps : btCollisionWorld::ContactResultCallback {
        const btCollisionObject* probe;
        uint32_t mask;
        TriggerQuery triggers;
        std::vector<ColliderEntry*>& found;
        StartOverlaps(const btCollisionObject* p, uint32_t m, TriggerQuery t,
                      std::vector<ColliderEntry*>& out)
            : probe(p), mask(m), triggers(t), found(out) {
            found.clear();
        }
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            return o != probe && o->getUserIndex() != PhysicsDetail::KindNone;
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int,
                                 int i0, const btCollisionObjectWrapper* w1, int, int i1) override {
            if (cp.getDistance() > 0) return 0;
            bool firstIsProbe = w0->getCollisionObject() == probe;
            ColliderEntry* e = firstIsProbe ? Resolve(w1->getCollisionObject(), i1)
                                            : Resolve(w0->getCollisionObject(), i0);
            if (e && Accept(e, mask, triggers) &&
                std::find(found.begin(), found.end(), e) == found.end())
                found.push_back(e);
            return 0;
        }
    };

    struct SweepAll : btCollisionWorld::ConvexResultCallback {
        uint32_t mask;
        TriggerQuery triggers;
        struct Hit {
            ColliderEntry* e;
            btScalar fraction;
            btVector3 point, normal;
        };
        std::vector<Hit> hits;
        SweepAll(uint32_t m, TriggerQuery t) : mask(m), triggers(t) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            return o->getUserIndex() != PhysicsDetail::KindNone;
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool inWorld) override {
            int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            ColliderEntry* e = Resolve(r.m_hitCollisionObject, child);
            if (!e || !Accept(e, mask, triggers)) return m_closestHitFraction;
            btVector3 n = inWorld ? r.m_hitNormalLocal
                                  : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                        r.m_hitNormalLocal;
            for (Hit& h : hits)
                if (h.e == e) {
                    if (r.m_hitFraction < h.fraction)
                        h = {e, r.m_hitFraction, r.m_hitPointLocal, n};
                    return m_closestHitFraction;
                }
            hits.push_back({e, r.m_hitFraction, r.m_hitPointLocal, n});
            // Keep the full length: every collider along the way counts.
            return m_closestHitFraction;
        }
    };
    // One candidate world object against a segment: adds the colliders behind it that the
    // segment passes through (the rule of CollidersOnSegment for one object).
    template <class Found>
    static void SegmentOnObject(const btCollisionObject* o, const btVector3& a, const btVector3& b,
                                uint32_t mask, TriggerQuery triggers, Found&& add);
};

// A ray reports the shapes it enters, not one it starts inside: shapes the exact segment tests
// do not handle are cast at both ways, so that one holding an end is entered from the other.
template <class Found>
void PhysicsWorld::Impl::SegmentOnObject(const btCollisionObject* o, const btVector3& a,
                                         const btVector3& b, uint32_t mask, TriggerQuery triggers,
                                         Found&& add) {
    const btCollisionShape& shape = *o->getCollisionShape();
    PhysicsDetail::SegmentContact c;
    if (shape.getShapeType() == COMPOUND_SHAPE_PROXYTYPE && PhysicsDetail::HandlesSegments(shape)) {
        const auto& compound = static_cast<const btCompoundShape&>(shape);
        for (int i = 0; i < compound.getNumChildShapes(); ++i)
            if (PhysicsDetail::SegmentMeets(*compound.getChildShape(i),
                                            o->getWorldTransform() * compound.getChildTransform(i),
                                            a, b, c))
                add(Resolve(o, i));
    } else if (PhysicsDetail::HandlesSegments(shape)) {
        if (PhysicsDetail::SegmentMeets(shape, o->getWorldTransform(), a, b, c))
            add(Resolve(o, -1));
    } else {
        btTransform ta(btMatrix3x3::getIdentity(), a), tb(btMatrix3x3::getIdentity(), b);
        auto* obj = const_cast<btCollisionObject*>(o);
        RayFilter there(a, b, mask, triggers), back(b, a, mask, triggers);
        for (RayFilter* cb : {&there, &back}) {
            btCollisionWorld::rayTestSingle(cb == &there ? ta : tb, cb == &there ? tb : ta, obj,
                                            o->getCollisionShape(), o->getWorldTransform(), *cb);
            add(cb->best);
        }
    }
}
