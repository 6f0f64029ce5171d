// The physics world's bookkeeping: entries for colliders and bodies, shapes, which body
// carries which collider, and bringing the Bullet objects up to date with moved nodes.
#include "engine/app/engine.h"
#include "engine/physics/physics_module.h"
#include "engine/physics/physics_world_impl.h"

using PhysicsDetail::BodyEntry;
using PhysicsDetail::BodySettings;
using PhysicsDetail::ColliderEntry;

namespace {
// The moved list is one for the program; with several worlds alive each one looks at all of
// its entries instead.
int gLiveWorlds = 0;
}  // namespace

PhysicsWorld::Impl::~Impl() {
    --gLiveWorlds;
}

// The count of live worlds is kept here and in the destructor. Above one, Unchanged always reports
// work to do and Sync neither relies on the list of moved nodes nor clears it.
PhysicsWorld::Impl::Impl() {
    ++gLiveWorlds;
    world.setGravity(btVector3(0, -9.81f, 0));
    world.getPairCache()->setOverlapFilterCallback(&filter);
    // Static objects are refreshed by hand when their node moves.
    world.setForceUpdateAllAabbs(false);
}

// The user index tells which entry type the user pointer holds, so it has to be checked before the
// cast. A static collider comes back with no owner; an object of neither kind counts as empty.
PhysicsWorld::Impl::Party PhysicsWorld::Impl::Describe(const btCollisionObject* o) {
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

// Finds the collider behind a contact. Static colliders and triggers are objects of their own and
// need no child index. For a body the index selects from solids; without a usable index a lone
// solid is still certain, while among several the answer is null.
ColliderEntry* PhysicsWorld::Impl::Resolve(const btCollisionObject* o, int child) {
    if (!o) return nullptr;
    if (o->getUserIndex() == PhysicsDetail::KindCollider)
        return static_cast<ColliderEntry*>(o->getUserPointer());
    if (o->getUserIndex() != PhysicsDetail::KindBody) return nullptr;
    auto* b = static_cast<BodyEntry*>(o->getUserPointer());
    if (child >= 0 && size_t(child) < b->solids.size()) return b->solids[size_t(child)];
    return b->solids.size() == 1 ? b->solids[0] : nullptr;
}

// A layer outside 0 to 31 is refused before the shift, which would be undefined for it. Layer 3
// passes when the mask contains 8.
bool PhysicsWorld::Impl::Accept(const ColliderEntry* e, uint32_t mask, TriggerQuery triggers) {
    int layer = e->collider->Node().layer;
    if (layer < 0 || layer >= 32 || !(mask & (1u << layer))) return false;
    return triggers == TriggerQuery::Collide || !e->desc.trigger;
}

// Builds the Bullet shape with the node's scale worked into its dimensions. The description and
// scale used are kept in the entry, and SyncStatic and SyncBody compare against them to see when
// the shape is out of date.
void PhysicsWorld::Impl::BuildShape(ColliderEntry& e) {
    e.desc = e.collider->Shape();
    e.scale = e.collider->GetTransform().LossyScale();
    Vec3 s = Abs(e.scale);
    const ColliderShape& d = e.desc;
    e.offset = btTransform::getIdentity();
    switch (d.kind) {
        case ColliderShape::Kind::Box: {
            // Bullet boxes take half extents: a size of 2 under a scale of 3 gives 3.
            btVector3 half = ToBt(Vec3::Scale(d.size, s) * 0.5f);
            // The slab's depth is in world units, so it replaces the scaled y. Moving the box down
            // by half of it leaves the top face on the collider's centre.
            if (d.depth > 0) {
                half.setY(d.depth * 0.5f);
                e.offset.setOrigin(btVector3(0, -d.depth * 0.5f, 0));
            }
            half = btVector3(std::fabs(half.x()), std::fabs(half.y()), std::fabs(half.z()));
            e.shape = MakeBox(half);
            break;
        }
        case ColliderShape::Kind::Sphere: {
            // A sphere cannot be stretched, so the largest axis decides; MinExtent keeps the
            // radius above zero.
            float r = std::fabs(d.size.x) * std::max({s.x, s.y, s.z});
            e.shape = std::make_unique<btSphereShape>(std::max(r, MinExtent));
            break;
        }
        case ColliderShape::Kind::Capsule: {
            int axis = std::clamp(d.axis, 0, 2);
            // The radius follows the larger of the two axes across the capsule, the height the
            // axis along it. For a y capsule of radius 0.5 and height 2 under scale (2, 1, 3), the
            // radius becomes 1.5 and the height stays 2.
            float across = std::max(Axis(s, (axis + 1) % 3), Axis(s, (axis + 2) % 3));
            float r = std::max(std::fabs(d.size.x) * across, MinExtent);
            float h = std::fabs(d.size.y) * Axis(s, axis);
            // Bullet wants the length between the cap centres, so both caps are taken off the full
            // height. Height 2 with radius 0.5 leaves 1; with radius 1.5 it would be negative and
            // becomes 0, which is a plain sphere.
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

// Needs desc and offset from BuildShape. The offset is applied after the rotation, so the slab of
// a tilted plane still lies under its surface.
btTransform PhysicsWorld::Impl::ColliderPose(const ColliderEntry& e) {
    const Transform& t = e.collider->GetTransform();
    return btTransform(ToBt(t.Rotation()), ToBt(t.TransformPoint(e.desc.center))) * e.offset;
}

// Makes a collider with no body into an object of its own in the world. The caller must have
// removed any earlier object first, as SyncStatic and Detach do.
void PhysicsWorld::Impl::BuildStatic(ColliderEntry& e) {
    BuildShape(e);
    e.object = std::make_unique<btCollisionObject>();
    e.object->setCollisionShape(e.shape.get());
    e.object->setWorldTransform(ColliderPose(e));
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (e.desc.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    e.object->setCollisionFlags(flags);
    // Resolve and Describe read the entry back through this pointer. Entries are held by
    // unique_ptr, so their address survives when the colliders list is reordered.
    e.object->setUserPointer(&e);
    e.object->setUserIndex(PhysicsDetail::KindCollider);
    world.addCollisionObject(e.object.get(), btBroadphaseProxy::AllFilter,
                             btBroadphaseProxy::AllFilter);
    // Static objects never wake; the bodies around them do the work.
    e.object->forceActivationState(ISLAND_SLEEPING);
    e.poseVersion = e.collider->GetTransform().PoseVersion();
    e.placed = true;
    // A new static starts out loose and gets a place on the grid when RefreshGrid next lays it
    // out.
    Lay(e);
}

// Handles a static collider in one of three ways: hand it to a body it now sits under, build it
// anew when its shape or scale changed, or only move its object. If nothing changed, it does
// nothing.
void PhysicsWorld::Impl::SyncStatic(ColliderEntry& e) {
    Transform& t = e.collider->GetTransform();
    unsigned v = t.PoseVersion();
    bool moved = v != e.poseVersion;
    if (moved && FindOwner(e)) {
        // Moved under a rigid body: it rides on that body from now on.
        Restatic();
        Attach(e, FindOwner(e));
        return;
    }
    // Scale is part of the built shape, so a changed scale needs a new shape just as a changed
    // field does. It is compared only after a move.
    if (!(e.collider->Shape() == e.desc) || (moved && !(t.LossyScale() == e.scale))) {
        Restatic();
        // The grid or loose list and the world refer to this entry and its object, so it leaves
        // both before the object is destroyed.
        Unlay(e);
        world.removeCollisionObject(e.object.get());
        e.object.reset();
        e.shape.reset();
        BuildStatic(e);
        return;
    }
    if (!moved) return;
    Restatic();
    e.poseVersion = v;
    e.object->setWorldTransform(ColliderPose(e));
    // The grid check below reads these bounds, so they are brought up to date first.
    world.updateSingleAabb(e.object.get());
    // A small move keeps its place on the grid.
    const btBroadphaseProxy* proxy = e.object->getBroadphaseHandle();
    if (!proxy || !grid.Move(e.gridSlot, proxy->m_aabbMin, proxy->m_aabbMax)) Loosen(e);
}

// The entry must be neither loose nor on the grid already, or queries would meet it twice.
void PhysicsWorld::Impl::Lay(ColliderEntry& e) {
    e.loose = true;
    loose.push_back(&e);
}

// An entry without a grid slot is loose already, so returning early keeps it from being listed
// twice.
void PhysicsWorld::Impl::Loosen(ColliderEntry& e) {
    if (e.gridSlot < 0) return;
    grid.Drop(e.gridSlot);
    e.gridSlot = -1;
    Lay(e);
}

// Takes an entry off the grid and the loose list, whichever holds it. The last loose entry fills
// the gap, as the order of that list does not matter.
void PhysicsWorld::Impl::Unlay(ColliderEntry& e) {
    if (e.gridSlot >= 0) grid.Drop(e.gridSlot);
    e.gridSlot = -1;
    if (!e.loose) return;
    e.loose = false;
    auto it = std::find(loose.begin(), loose.end(), &e);
    if (it == loose.end()) return;
    *it = loose.back();
    loose.pop_back();
}

void PhysicsWorld::Impl::RefreshGrid() {
    // Loose ones are tested one by one by every query, and statics that keep moving leave
    // their cells now and then: the grid is laid out again once a few have gathered.
    if (loose.size() <= 8 + grid.Size() / 16) return;
    // With 320 entries on the grid, 8 + 320 / 16 = 28 loose ones are put up with, and the 29th
    // leads here.
    gridScratch.clear();
    for (auto& e : colliders)
        if (e->placed && !e->body && e->object && e->object->getBroadphaseHandle()) {
            e->loose = false;
            gridScratch.push_back(e.get());
        }
    loose.clear();
    grid.Build(gridScratch);
}

// Climbs from the collider's own node towards the root, so the nearest body wins. Only a body with
// an entry counts, which passes over those not registered.
BodyEntry* PhysicsWorld::Impl::FindOwner(const ColliderEntry& e) const {
    for (SceneNode* n = &e.collider->Node(); n; n = n->Parent())
        for (auto& c : n->Components())
            if (ComponentIs<Rigidbody>(*c) && c->Alive())
                if (auto* rb = static_cast<Rigidbody*>(c.get()); rb->_entry) return rb->_entry;
    return nullptr;
}

// Removes the body and its triggers from the Bullet world but keeps the objects themselves. The
// velocities are saved to the Rigidbody first, so that Rebuild can give them to the next Bullet
// body. Calling it on a body that is already out does nothing.
void PhysicsWorld::Impl::TakeOut(BodyEntry& b) {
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

// Changes a living body in place. A switch between kinematic and dynamic is not handled here;
// SyncBody sends that to Rebuild.
void PhysicsWorld::Impl::ApplySettings(BodyEntry& b, const BodySettings& s) {
    btRigidBody& body = *b.body;
    if (!s.kinematic && s.mass != b.settings.mass) {
        // Bullet takes a mass of zero for an immovable body, so a dynamic one is held to at least
        // 0.0001.
        btScalar mass = std::max(s.mass, 1e-4f);
        btVector3 inertia(0, 0, 0);
        body.getCollisionShape()->calculateLocalInertia(mass, inertia);
        body.setMassProps(mass, inertia);
        body.updateInertiaTensor();
    }
    body.setAngularFactor(btVector3(s.freezeX ? 0 : 1, s.freezeY ? 0 : 1, s.freezeZ ? 0 : 1));
    body.setAngularVelocity(Unfrozen(s, body.getAngularVelocity()));
    if (s.gravity) {
        // The flag decides whether Bullet hands the world's gravity to the body; the body's own
        // gravity is set to match at once.
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(world.getGravity());
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    b.settings = s;
}

// Makes the Bullet body from scratch out of the node's pose, the settings and the colliders
// attached. Solids become children of one compound, while each trigger gets its own object so that
// it can overlap without blocking. TakeOut comes first because it saves the velocities and removes
// the old objects from the world before they are destroyed.
void PhysicsWorld::Impl::Rebuild(BodyEntry& b) {
    TakeOut(b);
    Rigidbody& rb = *b.rb;
    Transform& t = rb.GetTransform();
    btTransform pose = NodePose(t);
    btTransform inverse = pose.inverse();
    unsigned bodyVersion = t.PoseVersion();

    std::unique_ptr<btRigidBody> oldBody = std::move(b.body);
    std::unique_ptr<btCompoundShape> oldCompound = std::move(b.compound);
    // The body points at the compound, so the body goes first.
    oldBody.reset();
    oldCompound.reset();

    b.compound = std::make_unique<btCompoundShape>(true, int(b.colliders.size()));
    b.solids.clear();
    for (ColliderEntry* e : b.colliders) {
        e->object.reset();
        BuildShape(*e);
        e->local = inverse * ColliderPose(*e);
        // The version is kept relative to the body's, so a move of both is not taken for a move
        // within the body. Body 5 and collider 7 give 2, and after both advance by one, 8 - 6 is
        // still 2. Unsigned wraparound does not disturb the difference.
        e->poseVersion = e->collider->GetTransform().PoseVersion() - bodyVersion;
        if (!e->desc.trigger) {
            // The child index has to equal the position in solids, because Resolve looks colliders
            // up that way.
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
    // Bullet needs some shape for a body without solids, so a small sphere fills in; Describe
    // reports such a body as empty.
    if (!b.placeholder) b.placeholder = std::make_unique<btSphereShape>(0.05f);
    btCollisionShape* shape =
        b.solids.empty() ? static_cast<btCollisionShape*>(b.placeholder.get()) : b.compound.get();

    BodySettings s = SettingsOf(rb);
    btScalar mass = s.kinematic ? 0 : std::max(s.mass, 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (!s.kinematic) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform = pose;
    b.body = std::make_unique<btRigidBody>(info);
    btRigidBody& body = *b.body;
    if (s.kinematic)
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    // Bodies never fall asleep, so a changed setting or a moved node takes effect without waking
    // them.
    body.forceActivationState(DISABLE_DEACTIVATION);
    body.setUserPointer(&b);
    body.setUserIndex(PhysicsDetail::KindBody);
    if (!s.kinematic && !b.solids.empty()) {
        // Continuous collision with a sphere inside the shape around the origin.
        btVector3 lo, hi;
        b.compound->getAabb(btTransform::getIdentity(), lo, hi);
        // The smallest distance from the origin to a side of the bounds. Bounds from (-1, -0.5,
        // -2) to (1, 0.5, 2) give 0.5, hence a threshold of 0.25 and a swept radius of 0.45. If
        // the origin lies outside the bounds the value is negative and continuous collision stays
        // off.
        btScalar r = std::min({-lo.x(), -lo.y(), -lo.z(), hi.x(), hi.y(), hi.z()});
        if (r > 0.05f) {
            body.setCcdMotionThreshold(r * 0.5f);
            body.setCcdSweptSphereRadius(r * 0.9f);
        }
    }
    world.addRigidBody(&body, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    b.settings = s;
    b.settings.mass = mass;  // so ApplySettings leaves the mass alone
    // Has to follow addRigidBody, which assigns the world's gravity to a dynamic body; a body
    // without gravity gets its zero back here.
    ApplySettings(b, s);
    if (!s.kinematic) {
        // Carries on with the velocities that TakeOut saved, leaving out rotation about frozen
        // axes.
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
    // The version read at the start, which belongs to the pose the body was built from.
    b.poseVersion = bodyVersion;
}

// Brings one body up to date with the least work that will do: a rebuild for new members, shapes,
// scales or a kinematic switch, otherwise settings, pose and the offsets of moved colliders in
// place.
void PhysicsWorld::Impl::SyncBody(BodyEntry& b) {
    Rigidbody& rb = *b.rb;
    BodySettings s = SettingsOf(rb);
    if (b.needsRebuild || s.kinematic != b.settings.kinematic) {
        Rebuild(b);
        return;
    }
    if (!(s == b.settings)) ApplySettings(b, s);
    Transform& t = rb.GetTransform();
    unsigned v = t.PoseVersion();
    // WriteBack records the version it leaves, so a different one means that something else moved
    // the node.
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
        // Matches the relative version that Rebuild stores: only a collider that moved against its
        // body shows a difference.
        unsigned rel = ct.PoseVersion() - v;
        bool moved = rel != e->poseVersion;
        if (!(e->collider->Shape() == e->desc) ||
            ((moved || teleported) && !(ct.LossyScale() == e->scale))) {
            Rebuild(b);
            return;
        }
        if (!moved) continue;
        // The collider may have been moved out from under this body. Setting the flag makes Sync
        // run its second round, where AssignOwners hands it over.
        if (FindOwner(*e) != &b) ownersDirty = true;
        if (!haveInverse) {
            inverse = NodePose(t).inverse();
            haveInverse = true;
        }
        e->local = inverse * ColliderPose(*e);
        e->poseVersion = rel;
        if (e->childIndex >= 0) {
            // The false puts off recomputing the compound's bounds, which is done once after the
            // loop however many children moved.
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

// Puts the triggers where their body is. Solids have no object here, as they move with the
// compound.
void PhysicsWorld::Impl::PlaceRiders(BodyEntry& b) {
    for (ColliderEntry* e : b.colliders) {
        if (!e->object) continue;
        e->object->setWorldTransform(b.body->getWorldTransform() * e->local);
        world.updateSingleAabb(e->object.get());
    }
}

// Takes a collider out of the simulation but leaves it registered, ready for Attach. A static one
// just loses its object. A collider on a body costs that body its Bullet body and compound as
// well, and needsRebuild has SyncBody make them again from the colliders left.
void PhysicsWorld::Impl::Detach(ColliderEntry& e) {
    if (!e.placed) return;
    if (BodyEntry* b = e.body) {
        // Must come before the erase: it removes the trigger objects of the colliders still
        // listed, this one included.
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
        Unlay(e);
        world.removeCollisionObject(e.object.get());
        e.object.reset();
        e.shape.reset();
    }
    e.childIndex = -1;
    e.placed = false;
}

// Moves a collider to a body, or makes it static when owner is null. A static one is built at
// once; for a body it is only listed, and the shapes are made when SyncBody next rebuilds that
// body.
void PhysicsWorld::Impl::Attach(ColliderEntry& e, BodyEntry* owner) {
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

void PhysicsWorld::Impl::AssignOwners() {
    Restatic();
    // Cleared before the loop, so that a change of owner noticed later in the same Sync is not
    // lost.
    ownersDirty = false;
    for (auto& e : colliders) {
        BodyEntry* owner = FindOwner(*e);
        // Colliders that are placed and keep their owner are left alone, so a new body disturbs
        // only those it takes over.
        if (!e->placed || owner != e->body) Attach(*e, owner);
    }
}

// Registers whatever is active in the current scene and has no entry yet, so components that were
// added through OnEnable are not added twice. Without a scene it finds nothing, and the request
// counts as done.
void PhysicsWorld::Impl::Scan() {
    Restatic();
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

// Only registers the collider. ownersDirty makes the next Sync run AssignOwners, which finds its
// body or builds it as a static. A second call for the same collider does nothing.
void PhysicsWorld::Impl::AddCollider(Collider& c) {
    if (c._entry) return;
    Restatic();
    auto e = std::make_unique<ColliderEntry>();
    // Bodies and colliders draw from one counter that this class never winds back, so an id also
    // tells a new registration from an earlier one.
    e->id = nextId++;
    e->slot = colliders.size();
    e->collider = &c;
    c._entry = e.get();
    c._world = owner;
    using Type = ColliderEntry::Type;
    e->type = ComponentIs<BoxCollider>(c)       ? Type::Box
              : ComponentIs<PlaneCollider>(c)   ? Type::Plane
              : ComponentIs<SphereCollider>(c)  ? Type::Sphere
              : ComponentIs<CapsuleCollider>(c) ? Type::Capsule
                                                : Type::Other;
    // SyncMovedUnder skips nodes that are not watched. Each +1 here is matched by the -1 in
    // RemoveCollider or Clear.
    c.GetTransform().AddPhysicsWatch(1);
    colliders.push_back(std::move(e));
    ownersDirty = true;
}

void PhysicsWorld::Impl::AddBody(Rigidbody& rb) {
    if (rb._entry) return;
    Restatic();
    auto b = std::make_unique<BodyEntry>();
    b->id = nextId++;
    b->slot = bodies.size();
    b->rb = &rb;
    rb._entry = b.get();
    rb._world = owner;
    rb.GetTransform().AddPhysicsWatch(1);
    bodies.push_back(std::move(b));
    // Colliders at or below this node may now belong to the new body, so all owners are worked out
    // again.
    ownersDirty = true;
}

// Detaches the collider first, while its entry is whole, and destroys the entry last.
void PhysicsWorld::Impl::RemoveCollider(Collider& c) {
    ColliderEntry* e = c._entry;
    if (!e) return;
    Restatic();
    Detach(*e);
    // The pairs hold raw pointers to this entry. Dropping them also means that a removed collider
    // brings no exit event.
    std::erase_if(pairs, [&](const Pair& p) { return p.ea == e || p.eb == e; });
    size_t slot = e->slot;
    c._entry = nullptr;
    c._world = nullptr;
    c.GetTransform().AddPhysicsWatch(-1);
    // The last entry takes the freed place and must learn its new slot, or its own removal would
    // later hit the wrong entry.
    std::swap(colliders[slot], colliders.back());
    colliders[slot]->slot = slot;
    colliders.pop_back();
}

// Removes the body but not its colliders. They stay registered and unplaced, and with ownersDirty
// set the next Sync gives them to a body farther up or makes them static.
void PhysicsWorld::Impl::RemoveBody(Rigidbody& rb) {
    BodyEntry* b = rb._entry;
    if (!b) return;
    Restatic();
    TakeOut(*b);
    // The list is moved out so the colliders can be reset after the body's own objects are gone.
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
    rb.GetTransform().AddPhysicsWatch(-1);
    // A target set before the removal must not act if the body is added again.
    rb._hasMoveTarget = false;
    rb._hasRotationTarget = false;
    size_t slot = b->slot;
    std::swap(bodies[slot], bodies.back());
    bodies[slot]->slot = slot;
    bodies.pop_back();
}

// Empties the world while the components live on: their back pointers are cleared so that their
// later OnDisable or destructor finds nothing to remove. needsScan makes the next Sync look
// through the current scene.
void PhysicsWorld::Impl::Clear() {
    Restatic();
    for (auto& b : bodies) {
        // Takes out the trigger objects of the body too, which is why the collider loop below only
        // handles those without a body.
        TakeOut(*b);
        b->rb->_entry = nullptr;
        b->rb->_world = nullptr;
        b->rb->GetTransform().AddPhysicsWatch(-1);
    }
    for (auto& e : colliders) {
        if (!e->body && e->object && e->object->getBroadphaseHandle())
            world.removeCollisionObject(e->object.get());
        e->collider->_entry = nullptr;
        e->collider->_world = nullptr;
        e->collider->GetTransform().AddPhysicsWatch(-1);
    }
    grid.Clear();
    loose.clear();
    bodies.clear();
    colliders.clear();
    pairs.clear();
    ownersDirty = false;
    needsScan = true;
}

// Lets Sync return early. Everything that could make the Bullet objects out of date has to show up
// here, or queries would answer from old poses.
bool PhysicsWorld::Impl::Unchanged() const {
    if (needsScan || ownersDirty || steppedSinceSync || gLiveWorlds > 1 ||
        !Transform::Moved().empty() || ShapeFieldWrites::count != shapeWritesSeen)
        return false;
    // Body settings are plain fields, read at every sync.
    for (auto& b : bodies)
        if (b->needsRebuild || !(SettingsOf(*b->rb) == b->settings)) return false;
    return true;
}

void PhysicsWorld::Impl::Sync() {
    // Queries sync before each of them, a dozen times a frame; most find nothing to do.
    if (Unchanged()) return;
    Relayout();
    steppedSinceSync = false;
    // Scan comes before the owners are worked out, because what it registers sets ownersDirty.
    if (needsScan) Scan();
    // Every static collider is looked at when membership changed; otherwise only those under
    // nodes that moved, and for the rest whether their fields changed their shape.
    bool all = ownersDirty || gLiveWorlds > 1;
    // A second round settles colliders found to have changed body in the first.
    for (int round = 0; round < 2; ++round) {
        if (ownersDirty) {
            AssignOwners();
            all = true;
        }
        if (all) {
            for (size_t i = 0; i < colliders.size(); ++i) {
                ColliderEntry& e = *colliders[i];
                if (e.placed && !e.body) SyncStatic(e);
            }
        } else {
            for (Transform* t : Transform::Moved()) SyncMovedUnder(t->Node());
            // Shape fields count their writes: with none since the last look, every static
            // shape is as built.
            if (ShapeFieldWrites::count != shapeWritesSeen)
                for (size_t i = 0; i < colliders.size(); ++i) {
                    ColliderEntry& e = *colliders[i];
                    if (e.placed && !e.body && !e.ShapeUnchanged()) SyncStatic(e);
                }
        }
        // Noted after the static shapes were looked at, so the next Unchanged compares with what
        // has been dealt with.
        shapeWritesSeen = ShapeFieldWrites::count;
        // Runs after the statics, since SyncStatic may have handed a collider to a body that now
        // needs a rebuild.
        for (auto& b : bodies) SyncBody(*b);
        if (!ownersDirty) break;
    }
    // With several worlds alive the list is left alone, as another world may still need it.
    if (gLiveWorlds <= 1) Transform::ClearMoved();
}

// Syncs the static colliders on a moved node and below it, since children move along with their
// parent. An unwatched node ends the descent there. Colliders carried by a body are left to
// SyncBody.
void PhysicsWorld::Impl::SyncMovedUnder(SceneNode& node) {
    if (!node.GetTransform().PhysicsWatched()) return;
    for (auto& c : node.Components()) {
        if (!ComponentIs<Collider>(*c)) continue;
        auto* collider = static_cast<Collider*>(c.get());
        ColliderEntry* e = collider->_entry;
        if (e && collider->_world == owner && e->placed && !e->body) SyncStatic(*e);
    }
    for (auto& child : node.Children()) SyncMovedUnder(*child);
}
