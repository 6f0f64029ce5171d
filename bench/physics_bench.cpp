// Cost of one physics step in a city-sized scene: blocks, shop and enemy triggers,
// the driven motorbike and its wall ray.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/app/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_module.h"
#include "engine/physics/rigidbody.h"

namespace {

// Blocks of 4 x 4 on a 6-unit grid leave 2-unit streets at x, z = 3 + 6k.
struct City {
    Engine engine;
    PhysicsWorld& world = engine.AddModule(std::make_unique<PhysicsModule>()).World();
    Rigidbody* bike = nullptr;
    float heading = 1;  // +z or -z along the street

    SceneNode* Box(const std::string& name, Vec3 at, Vec3 size, bool trigger) {
        SceneNode* n = engine.GetScene().CreateNode(name);
        n->GetTransform().SetPosition(at);
        auto* c = n->AddComponent<BoxCollider>();
        c->size = size;
        c->isTrigger = trigger;
        return n;
    }

    City() {
        auto* ground = engine.GetScene().CreateNode("Ground")->AddComponent<PlaneCollider>();
        ground->size = {300, 300};
        for (int i = 0; i < 20; ++i)
            for (int j = 0; j < 15; ++j)
                Box("Block", {i * 6.0f, 1.5f, j * 6.0f}, {4, 3, 4}, false)->tag = "Wall";
        for (int k = 0; k < 10; ++k) Box("Shop", {9 + k * 6.0f, 1, 3}, {2, 2, 2}, true);
        for (int k = 0; k < 20; ++k) Box("Enemy(Clone)", {15, 0.5f, 3 + k * 4.0f}, {1, 1, 1}, true);
        SceneNode* player = Box("Player", {3, 0.5f, 0}, {1, 1, 1}, false);
        bike = player->AddComponent<Rigidbody>();
        bike->freezeRotationX = bike->freezeRotationY = bike->freezeRotationZ = true;
        for (int s = 0; s < 5; ++s) world.Step(FrameClock::FixedDeltaTime);
    }

    // What the vehicle control does every physics step, then the step itself.
    void Step() {
        Vec3 p = bike->Position();
        if (p.z > 84) heading = -1;
        if (p.z < 0) heading = 1;
        Vec3 forward{0, 0, heading};
        RaycastHit hit;
        bool blocked = Physics::Raycast(p, forward, hit, 0.2f + 2.5f) && hit.node->tag == "Wall";
        benchmark::DoNotOptimize(blocked);
        bike->MovePosition(p + forward * (10 * FrameClock::FixedDeltaTime));
        world.Step(FrameClock::FixedDeltaTime);
    }
};

void BM_CityPhysicsStep(benchmark::State& state) {
    City city;
    for (auto _ : state) city.Step();
    state.SetLabel("300 blocks, 10 shops, 20 enemies, 1 body, 1 ray");
}
BENCHMARK(BM_CityPhysicsStep)->Unit(benchmark::kMicrosecond);

void BM_CityRaycast(benchmark::State& state) {
    City city;
    RaycastHit hit;
    for (auto _ : state) benchmark::DoNotOptimize(Physics::Raycast({3, 0.5f, 0}, {0, 0, 1}, hit));
}
BENCHMARK(BM_CityRaycast)->Unit(benchmark::kMicrosecond);

}  // namespace
