// The engine object and its frame loop: frame start (input), time, physics steps, every-frame
// hooks, routines, tweens, after-frame hooks, render, end-of-frame destruction.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/app/frame_stats.h"
#include "engine/scene/scene.h"
#include "engine/time/frame_clock.h"

// A platform service that takes part in the frame (physics, input, audio, render).
class EngineModule {
public:
    virtual ~EngineModule() = default;
    // The start of the frame, right after the clock advanced: read input, poll the network,
    // update the sound, follow the window's size.
    virtual void BeginFrame() {}
    // One fixed step, after the every-physics-step hooks: simulate and report contacts.
    virtual void PhysicsStep(float /*dt*/) {}
    // After the physics steps, right before the every-frame hooks.
    virtual void BeforeUpdate() {}
    // After the after-frame hooks.
    virtual void Render() {}
    // After destroyed nodes were freed.
    virtual void EndOfFrame() {}
    // When the scene is replaced or the engine shuts down.
    virtual void SceneUnloading(Scene&) {}
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;

    static Engine* Current();

    FrameClock& Clock() { return _clock; }
    // What the frames cost so far, phase by phase (filled at the end of every frame).
    FrameStats& Stats() { return _stats; }
    Scene& GetScene() { return *_scene; }
    // Replaces the scene; the old one is torn down first.
    Scene& ResetScene(const std::string& name = "Scene");

    // Modules run in the order they were added; the engine owns them.
    template <class M>
    M& AddModule(std::unique_ptr<M> m) {
        M& ref = *m;
        _modules.push_back(std::move(m));
        ++_modulesVersion;
        return ref;
    }
    // Asked for many times a frame: the answer is kept per module type until a module is
    // added or another engine asks.
    template <class M>
    M* FindModule() const {
        struct Found {
            uint64_t engine = 0, version = 0;
            M* module = nullptr;
        };
        static Found found;
        if (found.engine == _serial && found.version == _modulesVersion) return found.module;
        M* module = nullptr;
        for (auto& m : _modules)
            if (auto* t = dynamic_cast<M*>(m.get())) {
                module = t;
                break;
            }
        found = {_serial, _modulesVersion, module};
        return module;
    }

    // Runs one frame that took `realElapsed` seconds of real time.
    void Frame(float realElapsed);
    // Runs `count` frames of `dt` seconds each (headless runs and tests).
    void RunFrames(int count, float dt = 1.0f / 60.0f);
    // Runs frames of `dt` until `seconds` of unscaled time have passed.
    void RunSeconds(float seconds, float dt = 1.0f / 60.0f);

    bool quitRequested = false;

private:
    void BeginFramePhase();
    void PhysicsSteps(int steps);
    void UpdatePhase();
    void RoutinePhase();
    void TweenPhase();
    void LateUpdatePhase();
    void RenderPhase();
    void EndOfFramePhase();

    FrameClock _clock;
    FrameStats _stats;
    std::unique_ptr<Scene> _scene;
    std::vector<std::unique_ptr<EngineModule>> _modules;
    // The engine's own services (engine/app/engine_services.h), after the modules at each
    // hook: the main-thread queue, the settings store's late open, the quit signal.
    std::vector<std::unique_ptr<EngineModule>> _services;
    uint64_t _serial;  // unique over the process's engines, so a kept lookup is never stale
    uint64_t _modulesVersion = 0;
};
