// A headless engine with physics and the pieces physics tests build scenes from.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_module.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/layers.h"
#include "engine/scene/scene.h"

// Writes down every trigger contact its node is told about.
class TriggerLog : public Component {
    TARVO_COMPONENT("Test::TriggerLog")
public:
    std::vector<std::string> enters, exits;  // node names of the other colliders
    std::vector<Collider*> enterOthers;
    std::function<void(Collider&)> onEnter;

    void OnTriggerEnter(Collider& other) override {
        enters.push_back(other.Node().name);
        enterOthers.push_back(&other);
        if (onEnter) onEnter(other);
    }
    void OnTriggerExit(Collider& other) override { exits.push_back(other.Node().name); }
};

// Drives a rigid body the way the game's vehicle does: a move every physics step.
class Driver : public Component {
    TARVO_COMPONENT("Test::Driver")
public:
    Vec3 velocity;                // world units per second
    std::vector<Vec3> positions;  // body position at each step, before the move

    void FixedUpdate() override {
        auto* body = GetComponent<Rigidbody>();
        positions.push_back(body->Position());
        if (velocity.SqrLength() > 0)
            body->MovePosition(body->Position() + velocity * Time::DeltaTime());
    }
};

struct PhysicsFixture : ::testing::Test {
    Engine engine;
    PhysicsModule& physics = engine.AddModule(std::make_unique<PhysicsModule>());
    Scene& scene = engine.GetScene();

    ~PhysicsFixture() override { Layers::Reset(); }

    SceneNode* Node(const std::string& name, Vec3 position, SceneNode* parent = nullptr) {
        SceneNode* n = scene.CreateNode(name, parent ? &parent->GetTransform() : nullptr);
        n->GetTransform().SetLocalPosition(position);
        return n;
    }

    BoxCollider* Box(SceneNode* n, Vec3 size, bool trigger = false) {
        auto* c = n->AddComponent<BoxCollider>();
        c->size = size;
        c->isTrigger = trigger;
        return c;
    }

    SceneNode* BoxNode(const std::string& name, Vec3 position, Vec3 size, bool trigger = false,
                       SceneNode* parent = nullptr) {
        SceneNode* n = Node(name, position, parent);
        Box(n, size, trigger);
        return n;
    }

    Rigidbody* Body(SceneNode* n, bool gravity = false) {
        auto* rb = n->AddComponent<Rigidbody>();
        rb->useGravity = gravity;
        rb->freezeRotationX = rb->freezeRotationY = rb->freezeRotationZ = true;
        return rb;
    }

    void Ground() {
        auto* c = Node("Ground", {0, 0, 0})->AddComponent<PlaneCollider>();
        c->size = {200, 200};
    }

    // One physics step per frame.
    void Steps(int n) { engine.RunFrames(n, FrameClock::FixedDeltaTime); }
};
