// Plugs the physics world into the engine's frame: one world step per fixed step.
#pragma once

#include "engine/app/engine.h"
#include "engine/physics/physics_world.h"

class PhysicsModule final : public EngineModule {
public:
    PhysicsWorld& World() { return _world; }

    // The engine has run the every-physics-step hooks already.
    void PhysicsStep(float dt) override { _world.Step(dt); }
    void SceneUnloading(Scene&) override { _world.Clear(); }

private:
    PhysicsWorld _world;
};
