// Bullet behind the physics world: objects for colliders and bodies, the step, trigger
// contacts and the queries. Nothing of Bullet leaves this file.
#include "engine/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/app/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_module.h"
#include "engine/physics/rigidbody.h"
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

using PhysicsDetail::BodyEntry;
using PhysicsDetail::BodySettings;
using PhysicsDetail::ColliderEntry;

namespace {
btVector3 ToBt(Vec3 v) {
    return {v.x, v.y, v.z};
}
btQuaternion ToBt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
Vec3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
Quat FromBt(const btQuaternion& q) {
    return Quat{q.x(), q.y(), q.z(), q.w()}.Normalized();
}

btTransform NodePose(const Transform& t) {
    return btTransform(ToBt(t.Rotation()), ToBt(t.Position()));
}

Vec3 Abs(Vec3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

float Axis(Vec3 v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

constexpr float MinExtent = 1e-4f;
// Bodies stop this far short of what a move would run into, so they rest beside it.
constexpr float MoveSkin = 0.01f;

BodySettings SettingsOf(const Rigidbody& rb) {
    return {
        rb.mass,           rb.isKinematic, rb.useGravity, rb.freezeRotationX, rb.freezeRotationY,
        rb.freezeRotationZ};
}

// Frozen axes take no spin at all, however it is given.
btVector3 Unfrozen(const BodySettings& s, const btVector3& w) {
    return {s.freezeX ? 0 : w.x(), s.freezeY ? 0 : w.y(), s.freezeZ ? 0 : w.z()};
}

std::unique_ptr<btBoxShape> MakeBox(btVector3 half) {
    half.setMax(btVector3(MinExtent, MinExtent, MinExtent));
    auto box = std::make_unique<btBoxShape>(half);
    // The margin lies inside the extents; thin boxes need a thin one.
    box->setMargin(std::min(btScalar(0.04), btScalar(0.2) * half[half.minAxis()]));
    return box;
}
}  // namespace

struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration config;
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

    Impl() {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getPairCache()->setOverlapFilterCallback(&filter);
        // Static objects are refreshed by hand when their node moves.
        world.setForceUpdateAllAabbs(false);
    }

    static Party Describe(const btCollisionObject* o) {
        Party p;
        if (o->getUserIndex() == PhysicsDetail::KindBody) {
            auto* b = static_cast<BodyEntry*>(o->getUserPointer());
            p.owner = b;
            p.dynamic = !o->isStaticOrKinematicObject();
            p.empty = b->solids.empty();
        } else if (o->getUserIndex() == PhysicsDetail::KindCollider) {
            auto* e = static_cast<ColliderEntry*>(o->getUserPointer());
            p.owner = e->body;
            p.trigger = e->desc.trigger;
        } else {
            p.empty = true;
        }
        return p;
    }

    // The collider behind a world object (and the compound child index for a body).
    static ColliderEntry* Resolve(const btCollisionObject* o, int child) {
        if (!o) return nullptr;
        if (o->getUserIndex() == PhysicsDetail::KindCollider)
            return static_cast<ColliderEntry*>(o->getUserPointer());
        if (o->getUserIndex() != PhysicsDetail::KindBody) return nullptr;
        auto* b = static_cast<BodyEntry*>(o->getUserPointer());
        if (child >= 0 && size_t(child) < b->solids.size()) return b->solids[size_t(child)];
        return b->solids.size() == 1 ? b->solids[0] : nullptr;
    }

    static bool Accept(const ColliderEntry* e, uint32_t mask, TriggerQuery triggers) {
        int layer = e->collider->Node().layer;
        if (layer < 0 || layer >= 32 || !(mask & (1u << layer))) return false;
        return triggers == TriggerQuery::Collide || !e->desc.trigger;
    }

    // ---- shapes -------------------------------------------------------------

    // Builds e.shape and e.offset from the collider's description and node scale.
    void BuildShape(ColliderEntry& e) {
        e.desc = e.collider->Shape();
        e.scale = e.collider->GetTransform().LossyScale();
        Vec3 s = Abs(e.scale);
        const ColliderShape& d = e.desc;
        e.offset = btTransform::getIdentity();
        switch (d.kind) {
            case ColliderShape::Kind::Box: {
                btVector3 half = ToBt(Vec3::Scale(d.size, s) * 0.5f);
                if (d.depth > 0) {
                    half.setY(d.depth * 0.5f);
                    e.offset.setOrigin(btVector3(0, -d.depth * 0.5f, 0));
                }
                half = btVector3(std::fabs(half.x()), std::fabs(half.y()), std::fabs(half.z()));
                e.shape = MakeBox(half);
                break;
            }
            case ColliderShape::Kind::Sphere: {
                float r = std::fabs(d.size.x) * std::max({s.x, s.y, s.z});
                e.shape = std::make_unique<btSphereShape>(std::max(r, MinExtent));
                break;
            }
            case ColliderShape::Kind::Capsule: {
                int axis = std::clamp(d.axis, 0, 2);
                float across = std::max(Axis(s, (axis + 1) % 3), Axis(s, (axis + 2) % 3));
                float r = std::max(std::fabs(d.size.x) * across, MinExtent);
                float h = std::fabs(d.size.y) * Axis(s, axis);
                float cylinder = std::max(0.0f, h - 2 * r);
                if (axis == 0)
                    e.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
                else if (axis == 1)
                    e.shape = std::make_unique<btCapsuleShape>(r, cylinder);
                else
                    e.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
                break;
            }
        }
    }

    static btTransform ColliderPose(const ColliderEntry& e) {
        const Transform& t = e.collider->GetTransform();
        return btTransform(ToBt(t.Rotation()), ToBt(t.TransformPoint(e.desc.center))) * e.offset;
    }

    // ---- static colliders ---------------------------------------------------

    void BuildStatic(ColliderEntry& e) {
        BuildShape(e);
        e.object = std::make_unique<btCollisionObject>();
        e.object->setCollisionShape(e.shape.get());
        e.object->setWorldTransform(ColliderPose(e));
        int flags = btCollisionObject::CF_STATIC_OBJECT;
        if (e.desc.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        e.object->setCollisionFlags(flags);
        e.object->setUserPointer(&e);
        e.object->setUserIndex(PhysicsDetail::KindCollider);
        world.addCollisionObject(e.object.get(), btBroadphaseProxy::AllFilter,
                                 btBroadphaseProxy::AllFilter);
        // Static objects never wake; the bodies around them do the work.
        e.object->forceActivationState(ISLAND_SLEEPING);
        e.poseVersion = e.collider->GetTransform().PoseVersion();
        e.placed = true;
    }

    void SyncStatic(ColliderEntry& e) {
        Transform& t = e.collider->GetTransform();
        unsigned v = t.PoseVersion();
        bool moved = v != e.poseVersion;
        if (moved && FindOwner(e)) {
            // Moved under a rigid body: it rides on that body from now on.
            Attach(e, FindOwner(e));
            return;
        }
        if (!(e.collider->Shape() == e.desc) || (moved && !(t.LossyScale() == e.scale))) {
            world.removeCollisionObject(e.object.get());
            e.object.reset();
            e.shape.reset();
            BuildStatic(e);
            return;
        }
        if (!moved) return;
        e.poseVersion = v;
        e.object->setWorldTransform(ColliderPose(e));
        world.updateSingleAabb(e.object.get());
    }

    // ---- bodies -------------------------------------------------------------

    BodyEntry* FindOwner(const ColliderEntry& e) const {
        for (SceneNode* n = &e.collider->Node(); n; n = n->Parent())
            for (auto& c : n->Components())
                if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->_entry && c->Alive())
                    return rb->_entry;
        return nullptr;
    }

    // Takes a body and the triggers riding on it out of the simulation.
    void TakeOut(BodyEntry& b) {
        if (!b.inWorld) return;
        if (b.body && !b.body->isStaticOrKinematicObject()) {
            b.rb->_velocity = FromBt(b.body->getLinearVelocity());
            b.rb->_angularVelocity = FromBt(b.body->getAngularVelocity());
        }
        world.removeRigidBody(b.body.get());
        for (ColliderEntry* e : b.colliders)
            if (e->object && e->object->getBroadphaseHandle())
                world.removeCollisionObject(e->object.get());
        b.inWorld = false;
    }

    void ApplySettings(BodyEntry& b, const BodySettings& s) {
        btRigidBody& body = *b.body;
        if (!s.kinematic && s.mass != b.settings.mass) {
            btScalar mass = std::max(s.mass, 1e-4f);
            btVector3 inertia(0, 0, 0);
            body.getCollisionShape()->calculateLocalInertia(mass, inertia);
            body.setMassProps(mass, inertia);
            body.updateInertiaTensor();
        }
        body.setAngularFactor(btVector3(s.freezeX ? 0 : 1, s.freezeY ? 0 : 1, s.freezeZ ? 0 : 1));
        body.setAngularVelocity(Unfrozen(s, body.getAngularVelocity()));
        if (s.gravity) {
            body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(world.getGravity());
        } else {
            body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(btVector3(0, 0, 0));
        }
        b.settings = s;
    }

    void Rebuild(BodyEntry& b) {
        TakeOut(b);
        Rigidbody& rb = *b.rb;
        Transform& t = rb.GetTransform();
        btTransform pose = NodePose(t);
        btTransform inverse = pose.inverse();
        unsigned bodyVersion = t.PoseVersion();

        std::unique_ptr<btRigidBody> oldBody = std::move(b.body);
        std::unique_ptr<btCompoundShape> oldCompound = std::move(b.compound);
        oldBody.reset();
        oldCompound.reset();

        b.compound = std::make_unique<btCompoundShape>(true, int(b.colliders.size()));
        b.solids.clear();
        for (ColliderEntry* e : b.colliders) {
            e->object.reset();
            BuildShape(*e);
            e->local = inverse * ColliderPose(*e);
            e->poseVersion = e->collider->GetTransform().PoseVersion() - bodyVersion;
            if (!e->desc.trigger) {
                e->childIndex = int(b.solids.size());
                b.compound->addChildShape(e->local, e->shape.get());
                b.solids.push_back(e);
            } else {
                e->childIndex = -1;
                e->object = std::make_unique<btCollisionObject>();
                e->object->setCollisionShape(e->shape.get());
                e->object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                             btCollisionObject::CF_NO_CONTACT_RESPONSE);
                e->object->setUserPointer(e);
                e->object->setUserIndex(PhysicsDetail::KindCollider);
            }
        }
        if (!b.placeholder) b.placeholder = std::make_unique<btSphereShape>(0.05f);
        btCollisionShape* shape = b.solids.empty()
                                      ? static_cast<btCollisionShape*>(b.placeholder.get())
                                      : b.compound.get();

        BodySettings s = SettingsOf(rb);
        btScalar mass = s.kinematic ? 0 : std::max(s.mass, 1e-4f);
        btVector3 inertia(0, 0, 0);
        if (!s.kinematic) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform = pose;
        b.body = std::make_unique<btRigidBody>(info);
        btRigidBody& body = *b.body;
        if (s.kinematic)
            body.setCollisionFlags(body.getCollisionFlags() |
                                   btCollisionObject::CF_KINEMATIC_OBJECT);
        body.forceActivationState(DISABLE_DEACTIVATION);
        body.setUserPointer(&b);
        body.setUserIndex(PhysicsDetail::KindBody);
        if (!s.kinematic && !b.solids.empty()) {
            // Continuous collision with a sphere inside the shape around the origin.
            btVector3 lo, hi;
            b.compound->getAabb(btTransform::getIdentity(), lo, hi);
            btScalar r = std::min({-lo.x(), -lo.y(), -lo.z(), hi.x(), hi.y(), hi.z()});
            if (r > 0.05f) {
                body.setCcdMotionThreshold(r * 0.5f);
                body.setCcdSweptSphereRadius(r * 0.9f);
            }
        }
        world.addRigidBody(&body, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
        b.settings = s;
        b.settings.mass = mass;  // so ApplySettings leaves the mass alone
        ApplySettings(b, s);
        if (!s.kinematic) {
            body.setLinearVelocity(ToBt(rb._velocity));
            body.setAngularVelocity(Unfrozen(s, ToBt(rb._angularVelocity)));
        }
        for (ColliderEntry* e : b.colliders) {
            if (!e->object) continue;
            e->object->setWorldTransform(pose * e->local);
            world.addCollisionObject(e->object.get(), btBroadphaseProxy::AllFilter,
                                     btBroadphaseProxy::AllFilter);
            e->object->forceActivationState(DISABLE_DEACTIVATION);
        }
        b.inWorld = true;
        b.needsRebuild = false;
        b.poseVersion = bodyVersion;
    }

    void SyncBody(BodyEntry& b) {
        Rigidbody& rb = *b.rb;
        BodySettings s = SettingsOf(rb);
        if (b.needsRebuild || s.kinematic != b.settings.kinematic) {
            Rebuild(b);
            return;
        }
        if (!(s == b.settings)) ApplySettings(b, s);
        Transform& t = rb.GetTransform();
        unsigned v = t.PoseVersion();
        bool teleported = v != b.poseVersion;
        if (teleported) {
            btTransform pose = NodePose(t);
            b.body->setWorldTransform(pose);
            // A kinematic body keeps its last pose as the start of this motion,
            // so Bullet gives it the velocity that pushes dynamic bodies.
            if (!b.body->isKinematicObject()) b.body->setInterpolationWorldTransform(pose);
            world.updateSingleAabb(b.body.get());
            b.poseVersion = v;
        }
        btTransform inverse;
        bool haveInverse = false;
        bool compoundChanged = false;
        for (ColliderEntry* e : b.colliders) {
            Transform& ct = e->collider->GetTransform();
            unsigned rel = ct.PoseVersion() - v;
            bool moved = rel != e->poseVersion;
            if (!(e->collider->Shape() == e->desc) ||
                ((moved || teleported) && !(ct.LossyScale() == e->scale))) {
                Rebuild(b);
                return;
            }
            if (!moved) continue;
            if (FindOwner(*e) != &b) ownersDirty = true;
            if (!haveInverse) {
                inverse = NodePose(t).inverse();
                haveInverse = true;
            }
            e->local = inverse * ColliderPose(*e);
            e->poseVersion = rel;
            if (e->childIndex >= 0) {
                b.compound->updateChildTransform(e->childIndex, e->local, false);
                compoundChanged = true;
            }
        }
        if (compoundChanged) {
            b.compound->recalculateLocalAabb();
            world.updateSingleAabb(b.body.get());
        }
        PlaceRiders(b);
    }

    // Triggers on a body follow it.
    void PlaceRiders(BodyEntry& b) {
        for (ColliderEntry* e : b.colliders) {
            if (!e->object) continue;
            e->object->setWorldTransform(b.body->getWorldTransform() * e->local);
            world.updateSingleAabb(e->object.get());
        }
    }

    // ---- membership ---------------------------------------------------------

    void Detach(ColliderEntry& e) {
        if (!e.placed) return;
        if (BodyEntry* b = e.body) {
            TakeOut(*b);
            b->colliders.erase(std::find(b->colliders.begin(), b->colliders.end(), &e));
            b->needsRebuild = true;
            // The compound still lists our shape: drop it now, the rebuild makes a new one.
            b->solids.clear();
            if (b->body) b->body.reset();
            b->compound.reset();
            e.object.reset();
            e.shape.reset();
            e.body = nullptr;
        } else {
            world.removeCollisionObject(e.object.get());
            e.object.reset();
            e.shape.reset();
        }
        e.childIndex = -1;
        e.placed = false;
    }

    void Attach(ColliderEntry& e, BodyEntry* owner) {
        Detach(e);
        e.body = owner;
        if (owner) {
            TakeOut(*owner);
            owner->colliders.push_back(&e);
            owner->needsRebuild = true;
            e.placed = true;
        } else {
            BuildStatic(e);
        }
    }

    void AssignOwners() {
        ownersDirty = false;
        for (auto& e : colliders) {
            BodyEntry* owner = FindOwner(*e);
            if (!e->placed || owner != e->body) Attach(*e, owner);
        }
    }

    void Scan() {
        needsScan = false;
        Scene* scene = Scene::Current();
        if (!scene) return;
        std::vector<Collider*> found;
        std::vector<Rigidbody*> foundBodies;
        scene->Root().VisitTree(false, [&](const SceneNode& n) {
            for (auto& c : n.Components()) {
                if (!c->IsActiveAndEnabled()) continue;
                if (auto* col = dynamic_cast<Collider*>(c.get()); col && !col->_entry)
                    found.push_back(col);
                if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && !rb->_entry)
                    foundBodies.push_back(rb);
            }
            return true;
        });
        for (auto* c : found) AddCollider(*c);
        for (auto* rb : foundBodies) AddBody(*rb);
    }

    PhysicsWorld* owner = nullptr;

    void AddCollider(Collider& c) {
        if (c._entry) return;
        auto e = std::make_unique<ColliderEntry>();
        e->id = nextId++;
        e->slot = colliders.size();
        e->collider = &c;
        c._entry = e.get();
        c._world = owner;
        colliders.push_back(std::move(e));
        ownersDirty = true;
    }

    void AddBody(Rigidbody& rb) {
        if (rb._entry) return;
        auto b = std::make_unique<BodyEntry>();
        b->id = nextId++;
        b->slot = bodies.size();
        b->rb = &rb;
        rb._entry = b.get();
        rb._world = owner;
        bodies.push_back(std::move(b));
        ownersDirty = true;
    }

    void RemoveCollider(Collider& c) {
        ColliderEntry* e = c._entry;
        if (!e) return;
        Detach(*e);
        std::erase_if(pairs, [&](const Pair& p) { return p.ea == e || p.eb == e; });
        size_t slot = e->slot;
        c._entry = nullptr;
        c._world = nullptr;
        std::swap(colliders[slot], colliders.back());
        colliders[slot]->slot = slot;
        colliders.pop_back();
    }

    void RemoveBody(Rigidbody& rb) {
        BodyEntry* b = rb._entry;
        if (!b) return;
        TakeOut(*b);
        std::vector<ColliderEntry*> riders = std::move(b->colliders);
        b->colliders.clear();
        b->body.reset();
        b->compound.reset();
        b->solids.clear();
        for (ColliderEntry* e : riders) {
            e->object.reset();
            e->shape.reset();
            e->body = nullptr;
            e->childIndex = -1;
            e->placed = false;
        }
        ownersDirty = true;
        rb._entry = nullptr;
        rb._world = nullptr;
        rb._hasMoveTarget = false;
        rb._hasRotationTarget = false;
        size_t slot = b->slot;
        std::swap(bodies[slot], bodies.back());
        bodies[slot]->slot = slot;
        bodies.pop_back();
    }

    void Clear() {
        for (auto& b : bodies) {
            TakeOut(*b);
            b->rb->_entry = nullptr;
            b->rb->_world = nullptr;
        }
        for (auto& e : colliders) {
            if (!e->body && e->object && e->object->getBroadphaseHandle())
                world.removeCollisionObject(e->object.get());
            e->collider->_entry = nullptr;
            e->collider->_world = nullptr;
        }
        bodies.clear();
        colliders.clear();
        pairs.clear();
        ownersDirty = false;
        needsScan = true;
    }

    void Sync() {
        if (needsScan) Scan();
        // A second round settles colliders found to have changed body in the first.
        for (int round = 0; round < 2; ++round) {
            if (ownersDirty) AssignOwners();
            for (size_t i = 0; i < colliders.size(); ++i) {
                ColliderEntry& e = *colliders[i];
                if (e.placed && !e.body) SyncStatic(e);
            }
            for (auto& b : bodies) SyncBody(*b);
            if (!ownersDirty) break;
        }
    }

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

    MoveStop SweepMove(BodyEntry& b, const btTransform& from, const btTransform& to) {
        MoveStop stop;
        btScalar length = (to.getOrigin() - from.getOrigin()).length();
        if (length < 1e-6f) return stop;
        for (ColliderEntry* e : b.solids) {
            auto* convex = static_cast<btConvexShape*>(e->shape.get());
            btTransform a = from * e->local, z = to * e->local;
            MoveSweep cb(&b, a.getOrigin(), z.getOrigin());
            world.convexSweepTest(convex, a, z, cb, 0.01f);
            if (cb.hasHit() && cb.m_closestHitFraction < stop.fraction) {
                stop.fraction = cb.m_closestHitFraction;
                stop.normal = cb.m_hitNormalWorld;
            }
        }
        if (stop.fraction < 1)
            stop.fraction = std::max(btScalar(0), stop.fraction - MoveSkin / length);
        return stop;
    }

    // Where a move from `pose` toward `target` ends: at what stops it, after
    // sliding the rest of the way along its surface.
    btVector3 MoveReach(BodyEntry& b, const btTransform& pose, const btVector3& target) {
        btTransform to = pose;
        to.setOrigin(target);
        MoveStop stop = SweepMove(b, pose, to);
        btVector3 reach = pose.getOrigin().lerp(target, stop.fraction);
        if (stop.fraction >= 1 || stop.normal.length2() < 1e-8f) return reach;
        btVector3 n = stop.normal.normalized();
        btVector3 rest = target - reach;
        rest -= n * rest.dot(n);
        if (rest.length2() < 1e-10f) return reach;
        btTransform from = pose, end = pose;
        from.setOrigin(reach);
        end.setOrigin(reach + rest);
        return reach.lerp(reach + rest, SweepMove(b, from, end).fraction);
    }

    void ApplyMoves(float dt) {
        moved.clear();
        for (auto& bp : bodies) {
            BodyEntry& b = *bp;
            b.movedKinematic = false;
            if (!b.inWorld) continue;
            Rigidbody& rb = *b.rb;
            btRigidBody& body = *b.body;
            bool kinematic = body.isStaticOrKinematicObject();
            btTransform pose = body.getWorldTransform();
            if (rb._hasRotationTarget) {
                rb._hasRotationTarget = false;
                pose.setRotation(ToBt(rb._rotationTarget.Normalized()));
                body.setWorldTransform(pose);
                if (!kinematic) body.setInterpolationWorldTransform(pose);
                b.movedKinematic = kinematic;
                if (!kinematic) moved.push_back({&b, body.getLinearVelocity(), body.getFriction()});
            }
            if (!rb._hasMoveTarget) continue;
            rb._hasMoveTarget = false;
            btTransform target = pose;
            target.setOrigin(ToBt(rb._moveTarget));
            if (kinematic) {
                body.setWorldTransform(target);
                b.movedKinematic = true;
                continue;
            }
            btVector3 reach = MoveReach(b, pose, target.getOrigin());
            if (moved.empty() || moved.back().body != &b)
                moved.push_back({&b, body.getLinearVelocity(), body.getFriction()});
            // Reach the target within this step; friction would fall short of it.
            body.setLinearVelocity((reach - pose.getOrigin()) / dt);
            body.setFriction(0);
        }
    }

    void WriteBack() {
        for (auto& m : moved) {
            m.body->body->setLinearVelocity(m.velocity);
            m.body->body->setFriction(m.friction);
        }
        for (auto& bp : bodies) {
            BodyEntry& b = *bp;
            if (!b.inWorld) continue;
            bool kinematic = b.body->isStaticOrKinematicObject();
            if (kinematic && !b.movedKinematic) continue;
            Transform& t = b.rb->GetTransform();
            const btTransform& pose = b.body->getWorldTransform();
            Vec3 p = FromBt(pose.getOrigin());
            Quat q = FromBt(pose.getRotation());
            if (!(p == t.Position())) t.SetPosition(p);
            Quat cur = t.Rotation();
            if (cur.x != q.x || cur.y != q.y || cur.z != q.z || cur.w != q.w) t.SetRotation(q);
            b.poseVersion = t.PoseVersion();
            if (!kinematic) {
                b.rb->_velocity = FromBt(b.body->getLinearVelocity());
                b.rb->_angularVelocity = FromBt(b.body->getAngularVelocity());
            }
        }
    }

    // ---- trigger contacts ---------------------------------------------------

    struct TriggerEvent {
        bool enter;
        Ref<Collider> a, b;
        uint64_t ida, idb;
        Ref<SceneNode> bodyNodeA, bodyNodeB;
    };

    static bool StillIn(const Ref<Collider>& c, uint64_t id) {
        return c && c->_entry && c->_entry->id == id;
    }

    std::vector<TriggerEvent> DiffTriggerPairs() {
        std::vector<Pair>& now = scratchPairs;
        now.clear();
        int count = dispatcher.getNumManifolds();
        for (int i = 0; i < count; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            for (int j = 0; j < m->getNumContacts(); ++j) {
                const btManifoldPoint& pt = m->getContactPoint(j);
                if (pt.getDistance() > 0) continue;
                ColliderEntry* e0 = Resolve(m->getBody0(), pt.m_index0);
                ColliderEntry* e1 = Resolve(m->getBody1(), pt.m_index1);
                if (!e0 || !e1 || e0 == e1 || (!e0->desc.trigger && !e1->desc.trigger)) continue;
                if (e1->id < e0->id) std::swap(e0, e1);
                now.push_back({e0->id, e1->id, e0, e1});
            }
        }
        std::sort(now.begin(), now.end());
        now.erase(std::unique(now.begin(), now.end()), now.end());

        std::vector<TriggerEvent> events;
        auto event = [&](const Pair& p, bool enter) {
            auto bodyNode = [](ColliderEntry* e) {
                return e->body ? Ref<SceneNode>(&e->body->rb->Node()) : Ref<SceneNode>();
            };
            events.push_back({enter, Ref<Collider>(p.ea->collider), Ref<Collider>(p.eb->collider),
                              p.a, p.b, bodyNode(p.ea), bodyNode(p.eb)});
        };
        size_t i = 0, j = 0;
        while (i < now.size() || j < pairs.size()) {
            if (j == pairs.size() || (i < now.size() && now[i] < pairs[j])) {
                event(now[i++], true);
            } else if (i == now.size() || pairs[j] < now[i]) {
                event(pairs[j++], false);
            } else {
                ++i;
                ++j;
            }
        }
        std::swap(pairs, now);
        return events;
    }

    static void DeliverTo(SceneNode* node, const TriggerEvent& ev, const Ref<Collider>& other) {
        if (!node) return;
        std::vector<Ref<Component>> targets;
        targets.reserve(node->Components().size());
        for (auto& c : node->Components()) targets.emplace_back(c.get());
        for (auto& ref : targets) {
            if (!StillIn(ev.a, ev.ida) || !StillIn(ev.b, ev.idb)) return;
            Component* c = ref.Get();
            if (!c || !c->IsActiveAndEnabled()) continue;
            Collider& o = *other.Get();
            if (ev.enter)
                RunHook(*c, "OnTriggerEnter", [c, &o] { c->OnTriggerEnter(o); });
            else
                RunHook(*c, "OnTriggerExit", [c, &o] { c->OnTriggerExit(o); });
        }
    }

    static void Deliver(const std::vector<TriggerEvent>& events) {
        for (const TriggerEvent& ev : events) {
            if (!StillIn(ev.a, ev.ida) || !StillIn(ev.b, ev.idb)) continue;
            Ref<SceneNode> nodeA(&ev.a->Node()), nodeB(&ev.b->Node());
            DeliverTo(nodeA.Get(), ev, ev.b);
            if (ev.bodyNodeA && ev.bodyNodeA != nodeA) DeliverTo(ev.bodyNodeA.Get(), ev, ev.b);
            DeliverTo(nodeB.Get(), ev, ev.a);
            if (ev.bodyNodeB && ev.bodyNodeB != nodeB) DeliverTo(ev.bodyNodeB.Get(), ev, ev.a);
        }
    }

    // ---- queries ------------------------------------------------------------

    // Infinite (or huge) query lengths are cut to the extent of the world, so a
    // float hit fraction still gives exact distances.
    float ReachWithin(Vec3 origin, float maxDistance) {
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

    void Fill(RaycastHit& hit, ColliderEntry& e, Vec3 point, Vec3 normal, float distance) {
        hit.collider = e.collider;
        hit.node = &e.collider->Node();
        hit.rigidbody = e.body ? e.body->rb : nullptr;
        hit.point = point;
        hit.normal = normal.Normalized();
        hit.distance = distance;
    }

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
        std::vector<ColliderEntry*> found;
        StartOverlaps(const btCollisionObject* p, uint32_t m, TriggerQuery t)
            : probe(p), mask(m), triggers(t) {}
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
};

// ---- PhysicsWorld --------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : _impl(std::make_unique<Impl>()) {
    _impl->owner = this;
}

PhysicsWorld::~PhysicsWorld() {
    _impl->Clear();
}

PhysicsWorld* PhysicsWorld::Current() {
    Engine* engine = Engine::Current();
    if (!engine) return nullptr;
    auto* module = engine->FindModule<PhysicsModule>();
    return module ? &module->World() : nullptr;
}

Vec3 PhysicsWorld::Gravity() const {
    return FromBt(_impl->world.getGravity());
}

void PhysicsWorld::SetGravity(Vec3 g) {
    _impl->world.setGravity(ToBt(g));
    for (auto& b : _impl->bodies)
        if (b->inWorld && !b->settings.gravity) b->body->setGravity(btVector3(0, 0, 0));
}

void PhysicsWorld::SyncTransforms() {
    _impl->Sync();
}

void PhysicsWorld::Clear() {
    _impl->Clear();
}

void PhysicsWorld::Step(float dt) {
    if (!(dt > 0)) return;
    Impl& m = *_impl;
    m.Sync();
    m.ApplyMoves(dt);
    m.world.stepSimulation(dt, 0, dt);
    m.WriteBack();
    Impl::Deliver(m.DiffTriggerPairs());
}

void PhysicsWorld::StepSimulationOnly(float dt) {
    if (dt > 0) _impl->world.stepSimulation(dt, 0, dt);
}

void PhysicsWorld::Add(Collider& c) {
    _impl->AddCollider(c);
}
void PhysicsWorld::Remove(Collider& c) {
    _impl->RemoveCollider(c);
}
void PhysicsWorld::Add(Rigidbody& rb) {
    _impl->AddBody(rb);
}
void PhysicsWorld::Remove(Rigidbody& rb) {
    _impl->RemoveBody(rb);
}

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                           RaycastHit& hit, TriggerQuery triggers) {
    Impl& m = *_impl;
    m.Sync();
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
    m.Sync();
    std::unique_ptr<btBoxShape> box = MakeBox(ToBt(Abs(halfExtents)));
    btTransform start(ToBt(orientation.Normalized()), ToBt(center));
    float len = direction.Length();
    Vec3 d = len > 1e-6f ? direction / len : Vec3{};

    std::vector<RaycastHit> out;
    btCollisionObject probe;
    probe.setCollisionShape(box.get());
    probe.setWorldTransform(start);
    Impl::StartOverlaps overlaps(&probe, layerMask, triggers);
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
        m.world.convexSweepTest(box.get(), start, end, sweep, 0);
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
    Impl& m = *_impl;
    m.Sync();
    std::unique_ptr<btBoxShape> box = MakeBox(ToBt(Abs(halfExtents)));
    btCollisionObject probe;
    probe.setCollisionShape(box.get());
    probe.setWorldTransform(btTransform(ToBt(orientation.Normalized()), ToBt(center)));
    Impl::StartOverlaps overlaps(&probe, layerMask, triggers);
    m.world.contactTest(&probe, overlaps);
    std::vector<Collider*> out;
    for (ColliderEntry* e : overlaps.found) out.push_back(e->collider);
    return out;
}

// ---- what Rigidbody and Collider ask of the world ------------------------------

Rigidbody* PhysicsWorld::OwnerOf(const Collider& c) const {
    ColliderEntry* e = c._entry;
    if (!e) return nullptr;
    BodyEntry* b = e->placed ? e->body : _impl->FindOwner(*e);
    return b ? b->rb : nullptr;
}

bool PhysicsWorld::BodyLive(const Rigidbody& rb) const {
    return rb._entry && rb._entry->inWorld && rb._entry->body;
}

Vec3 PhysicsWorld::BodyVelocity(const Rigidbody& rb) const {
    BodyEntry* b = rb._entry;
    if (!BodyLive(rb) || b->body->isStaticOrKinematicObject()) return rb._velocity;
    return FromBt(b->body->getLinearVelocity());
}

Vec3 PhysicsWorld::BodyAngularVelocity(const Rigidbody& rb) const {
    BodyEntry* b = rb._entry;
    if (!BodyLive(rb) || b->body->isStaticOrKinematicObject()) return rb._angularVelocity;
    return FromBt(b->body->getAngularVelocity());
}

void PhysicsWorld::SetBodyVelocity(Rigidbody& rb, Vec3 linear, Vec3 angular) {
    if (!BodyLive(rb) || rb._entry->body->isStaticOrKinematicObject()) return;
    rb._entry->body->setLinearVelocity(ToBt(linear));
    rb._entry->body->setAngularVelocity(Unfrozen(rb._entry->settings, ToBt(angular)));
}

bool PhysicsWorld::BodyPose(const Rigidbody& rb, Vec3& position, Quat& rotation) const {
    BodyEntry* b = rb._entry;
    // A node moved since the last sync is newer than the body.
    if (!BodyLive(rb) || rb.GetTransform().PoseVersion() != b->poseVersion) return false;
    const btTransform& pose = b->body->getWorldTransform();
    position = FromBt(pose.getOrigin());
    rotation = FromBt(pose.getRotation());
    return true;
}

void PhysicsWorld::PlaceBody(Rigidbody& rb) {
    if (!BodyLive(rb)) return;
    BodyEntry& b = *rb._entry;
    btTransform pose = NodePose(rb.GetTransform());
    b.body->setWorldTransform(pose);
    b.body->setInterpolationWorldTransform(pose);
    _impl->world.updateSingleAabb(b.body.get());
    b.poseVersion = rb.GetTransform().PoseVersion();
    _impl->PlaceRiders(b);
}
