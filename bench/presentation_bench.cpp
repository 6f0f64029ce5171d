// Cost of the vehicle's drive step (stick reading, turn, wall ray, move), with heap
// allocations counted per step (the goal is none).
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/alloc_counter.h"
#include "engine/app/engine.h"
#include "engine/input/input_module.h"
#include "engine/input/programmatic_input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_module.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_module.h"
#include "ui/player_full_control.h"

namespace {

void BM_DriveStep(benchmark::State& state) {
    Engine engine;
    engine.AddModule(std::make_unique<PhysicsModule>());
    auto& input =
        engine.AddModule(std::make_unique<InputModule>(std::make_unique<ProgrammaticInput>()));
    Scene& scene = engine.GetScene();
    for (int i = 0; i < 20; ++i) {
        SceneNode* block = scene.CreateNode("Block");
        block->tag = "Wall";
        block->GetTransform().SetPosition({i * 6.0f - 60, 1.5f, 8});
        block->AddComponent<BoxCollider>()->size = {4, 3, 4};
    }
    // The stick is held as a player holds it: the programmatic source's finger presses the
    // stick's area (the whole screen, caught by a clear image) and moves.
    Screen::SetSize(1280, 720);
    engine.AddModule(std::make_unique<UIModule>());
    SceneNode* canvas = scene.CreateNode("Canvas");
    canvas->AddComponent<Canvas>();
    SceneNode* area = scene.CreateNode("Joystick", &canvas->GetTransform());
    auto* areaRect = area->AddComponent<RectTransform>();
    areaRect->anchorMin = {0, 0};
    areaRect->anchorMax = {1, 1};
    areaRect->sizeDelta = {0, 0};
    area->AddComponent<Image>()->color = {1, 1, 1, 0};
    auto* stick = area->AddComponent<GameFloatingJoystick>();
    SceneNode* bg = scene.CreateNode("Background", &area->GetTransform());
    stick->background = bg->AddComponent<RectTransform>();

    SceneNode* bike = scene.CreateNode("Player");
    bike->GetTransform().SetPosition({3, 0.5f, 0});
    bike->AddComponent<BoxCollider>();
    auto* body = bike->AddComponent<Rigidbody>();
    body->useGravity = false;
    auto* drive = bike->AddComponent<Player_FullControl>();
    drive->joystick = stick;
    input.SourceAs<ProgrammaticInput>()->SetStick(Vec2{0.7f, 0.7f});
    engine.RunFrames(3, FrameClock::FixedDeltaTime);
    if (stick->Horizontal() == 0 && stick->Vertical() == 0) {
        state.SkipWithError("the finger never reached the stick: the step would only return");
        return;
    }

    // Turning back and forth keeps the turn, the ray and the move in every step.
    float flip = 1;
    uint64_t before = AllocCounter::Count();
    for (auto _ : state) {
        body->SetRotation(Quat::AngleAxis(flip * 30, {0, 1, 0}));
        flip = -flip;
        drive->FixedUpdate();
    }
    uint64_t allocs = AllocCounter::Count() - before;
    state.counters["allocs_per_step"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_DriveStep)->Unit(benchmark::kMicrosecond);

}  // namespace
