// The physics world behind colliders and rigid bodies (Bullet inside): what the engine and
// the components ask of it. Bookkeeping and sync, stepping and triggers, and queries live in
// physics_sync.cpp, physics_step.cpp and physics_queries.cpp.
#include "engine/physics/physics_world.h"

#include "engine/app/engine.h"
#include "engine/physics/physics_module.h"
#include "engine/physics/physics_world_impl.h"

using PhysicsDetail::BodyEntry;
using PhysicsDetail::ColliderEntry;

// ---- PhysicsWorld --------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : _impl(std::make_unique<Impl>()) {
    // Set before anything can be added, because AddCollider and AddBody copy this pointer into the
    // components.
    _impl->owner = this;
}

PhysicsWorld::~PhysicsWorld() {
    // Components hold raw pointers to this world and its entries; clearing resets them while the
    // entries still exist.
    _impl->Clear();
}

PhysicsWorld::QueryBatch::QueryBatch() : _world(Current()) {
    // Only the outermost batch resets the flag: depth 0 to 1 does, 1 to 2 doesn't, so a nested
    // batch keeps a sync already done.
    if (_world && _world->_impl->batchDepth++ == 0) _world->_impl->batchSynced = false;
}

PhysicsWorld::QueryBatch::~QueryBatch() {
    if (_world) --_world->_impl->batchDepth;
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
    // Bodies with gravity switched off are set back to zero below, whatever the world hands out.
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

// ---- what Rigidbody and Collider ask of the world ------------------------------

Rigidbody* PhysicsWorld::OwnerOf(const Collider& c) const {
    ColliderEntry* e = c._entry;
    if (!e) return nullptr;
    // Before the collider is placed its body field isn't filled in yet, so the tree is searched
    // instead.
    BodyEntry* b = e->placed ? e->body : _impl->FindOwner(*e);
    return b ? b->rb : nullptr;
}

bool PhysicsWorld::BodyLive(const Rigidbody& rb) const {
    // False while a body waits for its rebuild, when it is out of the world or has no Bullet
    // object.
    return rb._entry && rb._entry->inWorld && rb._entry->body;
}

Vec3 PhysicsWorld::BodyVelocity(const Rigidbody& rb) const {
    BodyEntry* b = rb._entry;
    // The component's own value stands in here; TakeOut stores the last simulated one there, so a
    // dynamic body's reading carries on across a rebuild.
    if (!BodyLive(rb) || b->body->isStaticOrKinematicObject()) return rb._velocity;
    return FromBt(b->body->getLinearVelocity());
}

Vec3 PhysicsWorld::BodyAngularVelocity(const Rigidbody& rb) const {
    BodyEntry* b = rb._entry;
    if (!BodyLive(rb) || b->body->isStaticOrKinematicObject()) return rb._angularVelocity;
    return FromBt(b->body->getAngularVelocity());
}

void PhysicsWorld::SetBodyVelocity(Rigidbody& rb, Vec3 linear, Vec3 angular) {
    // Does nothing for a body that is not live or is kinematic; the component's fields are not
    // written here.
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
    // SyncBody leaves this alone for kinematic bodies so that the move yields a velocity. Setting
    // it here makes the move a plain jump.
    b.body->setInterpolationWorldTransform(pose);
    _impl->world.updateSingleAabb(b.body.get());
    // With the version noted, the next SyncBody doesn't take this as a new move, and BodyPose can
    // answer again.
    b.poseVersion = rb.GetTransform().PoseVersion();
    _impl->PlaceRiders(b);
}
