// What the game does between loads, once it has done it once, takes no memory from the heap:
// a routine started and run to its end, a setting changed and flushed, sounds played and
// stopped, the main camera looked up, the stick dragged by a finger. The test program counts operator new
// (app/counting_new.cpp); sanitizer builds count nothing and skip these.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/app/engine.h"
#include "engine/app/frame_stats.h"
#include "engine/audio/audio_module.h"
#include "engine/audio/audio_source.h"
#include "engine/input/input_module.h"
#include "engine/input/programmatic_input.h"
#include "engine/ui/floating_joystick.h"
#include "engine/render/camera.h"
#include "engine/settings/settings_store.h"
#include "engine/time/routine.h"
#include "tests/engine/audio_test_util.h"
#include "tests/engine/recording_component.h"
#include "tests/engine/ui_fixture.h"
#include "tests/temp_dir.h"

namespace {

// Heap allocations made while `f` runs; -1 where the program does not count them.
template <class F>
int64_t AllocationsDuring(F&& f) {
    int64_t before = HeapAllocationCount();
    f();
    int64_t after = HeapAllocationCount();
    return before < 0 ? -1 : after - before;
}

#define SKIP_WITHOUT_COUNTING() \
    if (HeapAllocationCount() < 0) GTEST_SKIP() << "this build does not count allocations"

Routine WaitThenCount(int& done) {
    co_await NextFrame{};
    co_await WaitSeconds{0.05f};
    ++done;
}

TEST(MidGameAllocations, ARoutineStartedAgainReusesTheMemoryOfOneThatEnded) {
    SKIP_WITHOUT_COUNTING();
    Engine engine;
    auto* host = engine.GetScene().CreateNode("Host")->AddComponent<Recording>();
    int done = 0;
    auto runOne = [&] {
        host->StartRoutine(WaitThenCount(done));
        engine.RunFrames(6, 1.0f / 60);
    };
    runOne();  // the host's list of routines gets its room
    ASSERT_EQ(done, 1);
    EXPECT_EQ(AllocationsDuring([&] {
                  for (int i = 0; i < 3; ++i) runOne();
              }),
              0);
    EXPECT_EQ(done, 4);
}

TEST(MidGameAllocations, ASettingChangedAndFlushedAgain) {
    SKIP_WITHOUT_COUNTING();
    TempDir dir;
    auto store = SettingsStore::Open(dir.Path());
    store->SetInt("shopping_coin", 10);
    ASSERT_TRUE(store->Flush());
    EXPECT_EQ(AllocationsDuring([&] {
                  for (int i = 0; i < 5; ++i) {
                      store->SetInt("shopping_coin", 20 + i);
                      store->Flush();
                  }
              }),
              0);
    EXPECT_FALSE(store->HasPendingChanges());
    // What was written is what a fresh open reads.
    store.reset();
    EXPECT_EQ(SettingsStore::Open(dir.Path())->GetInt("shopping_coin", 0), 24);
}

TEST(MidGameAllocations, SoundsPlayedAndStoppedOnASourceWithALongPath) {
    SKIP_WITHOUT_COUNTING();
    Engine engine;
    AudioModule& audio = engine.AddModule(std::make_unique<AudioModule>(nullptr, "no-sounds"));
    audio.Clips().Add(audiotest::Tone("coin", 0.05f));
    SceneNode* holder = engine.GetScene().CreateNode("AudioManager");
    SceneNode* node = engine.GetScene().CreateNode("EffectSource", &holder->GetTransform());
    auto* source = node->AddComponent<AudioSource>();
    source->clip = "coin";
    engine.RunFrames(1, 1.0f / 60);
    EXPECT_EQ(AllocationsDuring([&] {
                  for (int i = 0; i < 3; ++i) {
                      source->Stop();
                      source->Play();
                      engine.RunFrames(5, 1.0f / 60);  // the clip ends
                  }
              }),
              0);
    auto calls = audio.Headless()->CallsOn("/AudioManager/EffectSource");
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls.back().call, "Play");
}

TEST(MidGameAllocations, TheMainCameraFound) {
    SKIP_WITHOUT_COUNTING();
    Engine engine;
    Scene::SetCurrent(&engine.GetScene());
    engine.GetScene().CreateNode("Light");
    SceneNode* cam = engine.GetScene().CreateNode("Main Camera");
    cam->tag = "MainCamera";
    auto* camera = cam->AddComponent<Camera>();
    Camera* found = nullptr;
    EXPECT_EQ(AllocationsDuring([&] { found = Camera::Main(); }), 0);
    EXPECT_EQ(found, camera);
}

}  // namespace

// The autopilot's and the scripts' finger moves on the stick every frame it steers: each move
// is a drag routed through the UI.
struct StickAllocations : UIFixture {};

TEST_F(StickAllocations, AFingerSteeringTheStickEveryFrame) {
    SKIP_WITHOUT_COUNTING();
    auto source = std::make_unique<ProgrammaticInput>();
    ProgrammaticInput& pad = *source;
    engine.AddModule(std::make_unique<InputModule>(std::move(source)));
    SceneNode* canvas = MakeCanvas();
    RectTransform* area = MakeRect(canvas, "Joystick", {0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0});
    area->Node().AddComponent<Image>()->color = {1, 1, 1, 0};
    RectTransform* background = MakeRect(&area->Node(), "Background", {0, 0}, {0, 0},
                                         {0.5f, 0.5f}, {200, 200}, {150, 150});
    auto* stick = area->Node().AddComponent<FloatingJoystick>();
    stick->background = Ref<RectTransform>(background);
    auto steer = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            float a = 0.05f * float(i);
            pad.SetStick(Vec2{std::cos(a), std::sin(a)});
            engine.Frame(1.0f / 60);
        }
    };
    steer(10);
    ASSERT_GT(stick->Direction().Length(), 0.9f);
    EXPECT_EQ(AllocationsDuring([&] { steer(60); }), 0);
}

