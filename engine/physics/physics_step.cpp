// The physics world's step: moves of bodies toward their targets, the simulation, poses
// written back to the nodes, and trigger contacts diffed against the last step and delivered.
#include "engine/physics/physics_world_impl.h"

using PhysicsDetail::BodyEntry;
using PhysicsDetail::ColliderEntry;

// Sweeps each solid of the body from one pose to the other and keeps the earliest stop; a fraction
// of 1 means the way is free. A solid sits at an offset in the body, so its own path is the body
// pose times e->local at both ends. The cast is unchecked, so solids may hold convex shapes only.
PhysicsWorld::Impl::MoveStop PhysicsWorld::Impl::SweepMove(BodyEntry& b, const btTransform& from,
                                                           const btTransform& to) {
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
    // Halts the body MoveSkin short of the surface. Dividing by length turns that distance into a
    // fraction, and the floor of 0 keeps the body from being sent backwards.
    if (stop.fraction < 1) stop.fraction = std::max(btScalar(0), stop.fraction - MoveSkin / length);
    return stop;
}

// Goes as far as the first obstacle, then slides once along its surface with what is left of the
// move. Going from (0,0,0) to (4,0,4) and stopped at fraction 0.5 by a wall with normal (-1,0,0),
// reach is (2,0,2) and rest (2,0,2). Removing the part along the normal leaves (0,0,2), so the
// body ends at (2,0,4) if the second sweep is free.
btVector3 PhysicsWorld::Impl::MoveReach(BodyEntry& b, const btTransform& pose,
                                        const btVector3& target) {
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

// Uses up the targets of bodies in the world: each flag is cleared, so a target acts for one step.
// Kinematic bodies are put in place outright. A dynamic body is turned at once but travels by
// velocity, and its own velocity and friction wait in moved until WriteBack restores them.
void PhysicsWorld::Impl::ApplyMoves(float dt) {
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
            // A kinematic body keeps its old interpolation pose, because Bullet works out its
            // velocity for the step from the difference.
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
        // The way to reach becomes a velocity below: 0.1 units with a dt of 0.02 is 5 units per
        // second.
        btVector3 reach = MoveReach(b, pose, target.getOrigin());
        // The rotation branch may have stored this body already, and one entry is enough to
        // restore it.
        if (moved.empty() || moved.back().body != &b)
            moved.push_back({&b, body.getLinearVelocity(), body.getFriction()});
        // Reach the target within this step; friction would fall short of it.
        body.setLinearVelocity((reach - pose.getOrigin()) / dt);
        body.setFriction(0);
    }
}

// Restores the borrowed velocities first and only then copies poses and velocities out. The other
// way round, the velocity made up for the move would be published as the body's own.
void PhysicsWorld::Impl::WriteBack() {
    for (auto& m : moved) {
        m.body->body->setLinearVelocity(m.velocity);
        m.body->body->setFriction(m.friction);
    }
    for (auto& bp : bodies) {
        BodyEntry& b = *bp;
        if (!b.inWorld) continue;
        bool kinematic = b.body->isStaticOrKinematicObject();
        // A kinematic body normally follows its node, so it is written back only when ApplyMoves
        // moved it.
        if (kinematic && !b.movedKinematic) continue;
        Transform& t = b.rb->GetTransform();
        const btTransform& pose = b.body->getWorldTransform();
        Vec3 p = FromBt(pose.getOrigin());
        Quat q = FromBt(pose.getRotation());
        if (!(p == t.Position())) t.SetPosition(p);
        Quat cur = t.Rotation();
        if (cur.x != q.x || cur.y != q.y || cur.z != q.z || cur.w != q.w) t.SetRotation(q);
        // Remembers the version that the write above left behind, so SyncBody does not take the
        // simulation's own pose for a teleport.
        b.poseVersion = t.PoseVersion();
        if (!kinematic) {
            b.rb->_velocity = FromBt(b.body->getLinearVelocity());
            b.rb->_angularVelocity = FromBt(b.body->getAngularVelocity());
        }
    }
}

// The id matters as well as the pointer: a collider taken out and added again gets a new id, and
// events recorded for its earlier stay must not reach it.
bool PhysicsWorld::Impl::StillIn(const Ref<Collider>& c, uint64_t id) {
    return c && c->_entry && c->_entry->id == id;
}

// Lists the touching pairs that include a trigger, sorts them and merges them with the sorted list
// of the last step. A pair only in the new list is an enter, one only in the old list an exit.
// With (1,2) and (3,4) before and (1,2) and (5,6) now, it records an exit for (3,4) and an enter
// for (5,6).
void PhysicsWorld::Impl::DiffTriggerPairs() {
    std::vector<Pair>& now = scratchPairs;
    now.clear();
    int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            // Bullet keeps contact points for shapes that are close but still apart; a positive
            // distance is such a gap.
            if (pt.getDistance() > 0) continue;
            ColliderEntry* e0 = Resolve(m->getBody0(), pt.m_index0);
            ColliderEntry* e1 = Resolve(m->getBody1(), pt.m_index1);
            if (!e0 || !e1 || e0 == e1 || (!e0->desc.trigger && !e1->desc.trigger)) continue;
            // With the lower id first, two colliders form the same pair whichever way round the
            // manifold holds them.
            if (e1->id < e0->id) std::swap(e0, e1);
            now.push_back({e0->id, e1->id, e0, e1});
        }
    }
    std::sort(now.begin(), now.end());
    // Two colliders can share several contact points, which would otherwise give several enters.
    now.erase(std::unique(now.begin(), now.end()), now.end());

    std::vector<TriggerEvent>& events = triggerEvents;
    events.clear();
    auto event = [&](const Pair& p, bool enter) {
        auto bodyNode = [](ColliderEntry* e) {
            return e->body ? Ref<SceneNode>(&e->body->rb->Node()) : Ref<SceneNode>();
        };
        // Events carry references and ids because a hook may remove either collider, and its entry
        // with it, before the event is delivered.
        events.push_back({enter, Ref<Collider>(p.ea->collider), Ref<Collider>(p.eb->collider), p.a,
                          p.b, bodyNode(p.ea), bodyNode(p.eb)});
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
}

// The components are copied as references first, since a hook may add or remove components on this
// node. Both colliders are checked again before each call, so delivery stops once a hook has taken
// one out.
void PhysicsWorld::Impl::DeliverTo(SceneNode* node, const TriggerEvent& ev,
                                   const Ref<Collider>& other) {
    if (!node) return;
    std::vector<Ref<Component>>& targets = deliverTargets;
    targets.clear();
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

// Tells each side about the other, on the collider's own node and then on the node of its body.
// When both are the same node it is told once.
void PhysicsWorld::Impl::Deliver() {
    for (const TriggerEvent& ev : triggerEvents) {
        if (!StillIn(ev.a, ev.ida) || !StillIn(ev.b, ev.idb)) continue;
        Ref<SceneNode> nodeA(&ev.a->Node()), nodeB(&ev.b->Node());
        DeliverTo(nodeA.Get(), ev, ev.b);
        if (ev.bodyNodeA && ev.bodyNodeA != nodeA) DeliverTo(ev.bodyNodeA.Get(), ev, ev.b);
        DeliverTo(nodeB.Get(), ev, ev.a);
        if (ev.bodyNodeB && ev.bodyNodeB != nodeB) DeliverTo(ev.bodyNodeB.Get(), ev, ev.a);
    }
}

// The order matters: Sync brings node changes in before bodies move, WriteBack puts nodes at their
// new poses before hooks can read them, and the hooks run last because they may change the world.
void PhysicsWorld::Step(float dt) {
    if (!(dt > 0)) return;
    Impl& m = *_impl;
    m.Sync();
    m.ApplyMoves(dt);
    // With zero substeps allowed, Bullet advances by exactly dt in one step and does not gather
    // time for later.
    m.world.stepSimulation(dt, 0, dt);
    m.steppedSinceSync = true;  // riders follow their bodies at the next sync
    m.Relayout();
    m.WriteBack();
    m.DiffTriggerPairs();
    m.Deliver();
}

// Advances Bullet alone: nothing is synced, written back to nodes or delivered.
void PhysicsWorld::StepSimulationOnly(float dt) {
    if (dt > 0) _impl->world.stepSimulation(dt, 0, dt);
}
