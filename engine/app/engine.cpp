#include "engine/app/engine.h"

#include <chrono>

#include "engine/app/engine_services.h"
#include "engine/time/routine.h"
#include "engine/tween/tween.h"

namespace {
Engine* gEngine = nullptr;
// Incremented before use, so the first engine gets 1 and the zeroed cache in FindModule matches no
// engine.
uint64_t gEngineSerial = 0;
}  // namespace

Engine::Engine() : _serial(++gEngineSerial) {
    gEngine = this;
    Time::SetClock(&_clock);
    RoutineScheduler::Instance().Clear();
    TweenManager::Instance().KillAll();
    _scene = std::make_unique<Scene>("Scene");
    Scene::SetCurrent(_scene.get());
    _services.push_back(std::make_unique<MainThreadQueueService>());
    _services.push_back(std::make_unique<SettingsService>());
    _services.push_back(std::make_unique<QuitSignalService>(*this));
}

Engine::~Engine() {
    // Modules are told while the scene is still whole, so they can still look into it.
    if (_scene)
        for (auto& m : _modules) m->SceneUnloading(*_scene);
    // The scene goes before the modules, so they still exist while its nodes are torn down.
    // Clearing routines and tweens afterwards also catches what the teardown itself started.
    _scene.reset();
    RoutineScheduler::Instance().Clear();
    TweenManager::Instance().KillAll();
    _modules.clear();
    ++_modulesVersion;
    Scene::SetCurrent(nullptr);
    Time::SetClock(nullptr);
    // A newer engine may have taken over as the current one; it must stay registered.
    if (gEngine == this) gEngine = nullptr;
}

Engine* Engine::Current() {
    return gEngine;
}

Scene& Engine::ResetScene(const std::string& name) {
    if (_scene)
        for (auto& m : _modules) m->SceneUnloading(*_scene);
    // The old scene is freed before the new one is built, so references into it end here. The
    // clock and the modules carry over.
    _scene.reset();
    RoutineScheduler::Instance().Clear();
    TweenManager::Instance().KillAll();
    _scene = std::make_unique<Scene>(name);
    Scene::SetCurrent(_scene.get());
    return *_scene;
}

void Engine::Frame(float realElapsed) {
    // The clock starts the frame before input is read so that input smoothing and
    // the audio clock see this frame's delta, not the previous one.
    using Clock = std::chrono::steady_clock;
    std::array<double, FrameStats::Count> phases{};
    const Clock::time_point start = Clock::now();
    Clock::time_point mark = start;
    const bool timed = _stats.timePhases;
    auto lap = [&](FrameStats::Phase phase) {
        if (!timed) return;
        Clock::time_point now = Clock::now();
        phases[phase] = std::chrono::duration<double, std::micro>(now - mark).count();
        mark = now;
    };
    int steps = _clock.BeginFrame(realElapsed);
    BeginFramePhase();
    lap(FrameStats::Input);
    PhysicsSteps(steps);
    lap(FrameStats::Physics);
    UpdatePhase();
    lap(FrameStats::Update);
    RoutinePhase();
    lap(FrameStats::Routines);
    TweenPhase();
    lap(FrameStats::Tweens);
    LateUpdatePhase();
    lap(FrameStats::LateUpdate);
    RenderPhase();
    lap(FrameStats::Render);
    EndOfFramePhase();
    lap(FrameStats::EndOfFrame);
    // With timing on, the last lap already read the clock. Reusing it makes the phases add up to
    // the whole frame.
    Clock::time_point end = timed ? mark : Clock::now();
    _stats.Record(phases, std::chrono::duration<double, std::micro>(end - start).count());
}

void Engine::RunFrames(int count, float dt) {
    for (int i = 0; i < count && !quitRequested; ++i) Frame(dt);
}

void Engine::RunSeconds(float seconds, float dt) {
    // The small slack absorbs rounding: if the frames add up to a hair under the target, no extra
    // frame is run.
    double end = _clock.UnscaledTime() + seconds - 1e-6;
    while (_clock.UnscaledTime() < end && !quitRequested) Frame(dt);
}

void Engine::BeginFramePhase() {
    for (auto& m : _modules) m->BeginFrame();
}

void Engine::PhysicsSteps(int steps) {
    for (int i = 0; i < steps; ++i) {
        // The flag covers the scene's hooks and the modules' steps alike, and is down again before
        // the update phase. With zero steps it is not raised at all.
        _clock.SetInFixedStep(true);
        _scene->RunFixedUpdate();
        for (auto& m : _modules) m->PhysicsStep(FrameClock::FixedDeltaTime);
        _clock.SetInFixedStep(false);
    }
}

void Engine::UpdatePhase() {
    for (auto& m : _modules) m->BeforeUpdate();
    for (auto& s : _services) s->BeforeUpdate();
    _scene->RunUpdate();
}

void Engine::RoutinePhase() {
    RoutineScheduler::Instance().Update();
}

void Engine::TweenPhase() {
    TweenManager::Instance().Update(_clock.DeltaTime(), _clock.UnscaledDeltaTime());
}

void Engine::LateUpdatePhase() {
    _scene->RunLateUpdate();
}

void Engine::RenderPhase() {
    for (auto& m : _modules) m->Render();
}

void Engine::EndOfFramePhase() {
    _scene->FlushDestroyed();
    for (auto& m : _modules) m->EndOfFrame();
    // The settings store's late open, then a signal's end of the run.
    for (auto& s : _services) s->EndOfFrame();
}
