// A whole headless frame of the delivery game at level 3 on the real city, driven by the
// autopilot, against the physics library's own step of the same colliders; heap allocations
// per frame over the measured frames; the frames in which a delivery's coins were credited
// (the settings change is handed to the store's writer thread) beside the median frame.
// Prints one figure a line.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/autopilot.h"
#include "app/delivery_run.h"
#include "bench/alloc_counter.h"
#include "engine/app/engine.h"
#include "engine/io/data_path.h"
#include "engine/log/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_module.h"
#include "engine/physics/rigidbody.h"
#include "engine/random/random_source.h"
#include "engine/scene/scene.h"
#include "engine/settings/settings_store.h"
#include "engine/time/frame_clock.h"
#include "logic/enemy.h"
#include "logic/level_mgr.h"
#include "ui/tarvo_ui_controller.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int DefaultMeasuredFrames = 1000;
constexpr int FrameRounds = 20;
constexpr int BulletSteps = 2000;
constexpr int BulletRounds = 20;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

struct SceneCount {
    int nodes = 0, colliders = 0, bodies = 0, enemies = 0;
};

SceneCount Count(Scene& scene) {
    SceneCount c;
    scene.Root().VisitTree(false, [&](const SceneNode& n) {
        ++c.nodes;
        for (auto& comp : n.Components()) {
            if (!comp->IsActiveAndEnabled()) continue;
            if (dynamic_cast<Collider*>(comp.get())) ++c.colliders;
            if (dynamic_cast<Rigidbody*>(comp.get())) ++c.bodies;
            if (dynamic_cast<Logic::Enemy*>(comp.get())) ++c.enemies;
        }
        return true;
    });
    --c.nodes;  // the scene's hidden root
    return c;
}

}  // namespace

// An optional first argument sets the number of measured frames (a longer run for a profiler).
int main(int argc, char** argv) {
    const int MeasuredFrames = argc > 1 ? std::max(1, std::atoi(argv[1])) : DefaultMeasuredFrames;
    Log::SetConsole(false);
    char pattern[] = "/tmp/tarvo_frame_bench_XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("frame bench: temporary folder");
        return 1;
    }
    std::filesystem::path dir = pattern;
    int status = 0;
    {
        auto store = SettingsStore::Open(dir);
        SettingsStore::SetMain(store.get());
        RandomSource::Seed(1);

        DeliveryRunSettings settings;
        settings.scene = DataPath::Of("delivery.json").string();
        settings.startLevel = 2;  // the third level: 20 enemies
        settings.levels = 100;
        std::ofstream sink("/dev/null");
        settings.out = &sink;
        DeliveryRun run(std::move(settings));
        std::string error;
        if (!run.Start(&error)) {
            std::fprintf(stderr, "frame bench: %s\n", error.c_str());
            return 1;
        }
        Engine& engine = run.GetEngine();
        Autopilot& autopilot = *run.GetAutopilot();

        // Past the splash and the intro panel, into the level with its enemies, then a few
        // seconds more so that every pool and buffer has seen its largest use.
        int warm = 0;
        while (warm < 60 * 60 && !(Logic::LevelMgr::Ins().InGaming && Time::TimeScale() == 1)) {
            run.Step();
            ++warm;
        }
        for (int i = 0; i < 600; ++i) run.Step();

        SceneCount count = Count(engine.GetScene());
        // The frames and the physics steps are timed in rounds and each figure is the median
        // round, so that a busy machine's spikes do not decide the ratio.
        const int rounds = std::min(MeasuredFrames, FrameRounds);
        std::vector<double> thinkRounds, frameRounds, bulletRounds;
        Clock::duration thinking{}, framing{};
        // Every frame's time, and those of the frames that credited coins; room made first,
        // so that keeping them allocates nothing while measuring.
        std::vector<double> allFrames, creditFrames;
        allFrames.reserve(size_t(MeasuredFrames));
        creditFrames.reserve(size_t(MeasuredFrames));
        uint64_t allocsBefore = AllocCounter::Count();
        int framesAllocating = 0, measured = 0;
        for (int r = 0; r < rounds; ++r) {
            int frames = MeasuredFrames / rounds + (r < MeasuredFrames % rounds ? 1 : 0);
            Clock::duration think{}, frame{};
            auto t0 = Clock::now();  // each frame's end is the next one's start
            for (int i = 0; i < frames; ++i) {
                uint64_t frameAllocs = AllocCounter::Count();
                int coins = store->GetInt(TarvoUIController::COIN_KEY, 0);
                autopilot.Think();
                auto t1 = Clock::now();
                engine.RunFrames(1, 1.0f / 60);
                auto t2 = Clock::now();
                if (AllocCounter::Count() != frameAllocs) ++framesAllocating;
                allFrames.push_back(Micros(t2 - t1));
                if (store->GetInt(TarvoUIController::COIN_KEY, 0) != coins)
                    creditFrames.push_back(Micros(t2 - t1));
                think += t1 - t0;
                frame += t2 - t1;
                t0 = t2;
            }
            thinking += think;
            framing += frame;
            measured += frames;
            thinkRounds.push_back(Micros(think) / frames);
            frameRounds.push_back(Micros(frame) / frames);
        }
        uint64_t allocs = AllocCounter::Count() - allocsBefore;

        PhysicsWorld& world = engine.FindModule<PhysicsModule>()->World();
        for (int r = 0; r < BulletRounds; ++r) {
            auto b0 = Clock::now();
            for (int i = 0; i < BulletSteps / BulletRounds; ++i)
                world.StepSimulationOnly(FrameClock::FixedDeltaTime);
            bulletRounds.push_back(Micros(Clock::now() - b0) / (BulletSteps / BulletRounds));
        }
        double bullet = Median(bulletRounds);
        double engineUs = Median(frameRounds);
        double autopilotUs = Median(thinkRounds);
        double whole = engineUs + autopilotUs;
        std::printf("frame bench: level 3 with the autopilot on assets/delivery.json\n");
        std::printf("scene: %d nodes active, %d colliders, %d bodies, %d enemies\n", count.nodes,
                    count.colliders, count.bodies, count.enemies);
        std::printf("figures per frame: the median of %d rounds\n", rounds);
        std::printf("engine and game us per frame: %.2f\n", engineUs);
        std::printf("autopilot us per frame: %.2f\n", autopilotUs);
        std::printf("whole frame us: %.2f\n", whole);
        std::printf("bullet step us (same colliders): %.3f\n", bullet);
        std::printf("whole frame / bullet step: %.1f (goal at most 3)\n", whole / bullet);
        std::printf("mean over all frames us: %.2f\n",
                    (Micros(thinking) + Micros(framing)) / measured);
        std::printf("allocations per frame over %d frames: %.2f (goal 0)\n", measured,
                    double(allocs) / measured);
        // Game events (an order delivered: coins flying, a sound, a log line) allocate; the
        // frames between them should not.
        std::printf("frames that allocated: %d of %d\n", framesAllocating, measured);
        // A credit stores the balance; the commit with its fsync runs on the store's writer
        // thread, so the credit frame should cost about what any event frame costs.
        if (creditFrames.empty())
            std::printf("credit frame us: no credit in the measured frames\n");
        else
            std::printf(
                "credit frame us: median %.2f over %zu credits, worst %.2f (median frame %.2f)\n",
                Median(creditFrames), creditFrames.size(),
                *std::max_element(creditFrames.begin(), creditFrames.end()), Median(allFrames));
        SettingsStore::SetMain(nullptr);
    }
    std::filesystem::remove_all(dir);
    return status;
}
