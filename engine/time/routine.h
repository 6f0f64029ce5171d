// Waiting routines: C++20 coroutines hosted on a component and resumed by the
// frame loop.
//
//   Routine Blink(SceneNode* n) {
//       co_await WaitSeconds{0.6f};   // scaled game time, at least one frame
//       co_await NextFrame{};
//       co_await WaitUntil{[&] { return ready; }};
//   }
//   RoutineHandle h = component->StartRoutine(Blink(node));
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "engine/scene/object.h"
#include "engine/time/recycled_blocks.h"

class Component;
class RoutineState;

class Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr;
        std::exception_ptr error;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
        // Frames come from recycled blocks: a routine started during a frame reuses the
        // memory of one that ended.
        static void* operator new(std::size_t size) { return RecycledBlocks::Take(size); }
        static void operator delete(void* frame, std::size_t size) noexcept {
            RecycledBlocks::Give(frame, size);
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : _handle(h) {}
    Routine(Routine&& o) noexcept : _handle(o._handle) { o._handle = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();

    Handle Release() {
        Handle h = _handle;
        _handle = {};
        return h;
    }

private:
    Handle _handle;
};

enum class WaitKind { None, NextFrame, Seconds, SecondsUnscaled, Until };

// One running routine. The scheduler and the host component share it.
class RoutineState {
public:
    ~RoutineState();
    // Ends the routine. Safe from inside its own step: it then ends at its next wait.
    void Stop();
    bool Done() const { return _done; }

private:
    friend class RoutineScheduler;
    friend struct WaitSeconds;
    friend struct WaitSecondsRealtime;
    friend struct NextFrame;
    friend struct WaitUntil;
    friend class Component;

    void Resume();
    void Finish();

    Routine::Handle _handle;
    Component* _host = nullptr;
    Ref<Component> _hostRef;
    bool _stopRequested = false;
    bool _running = false;
    bool _done = false;
    WaitKind _wait = WaitKind::None;
    double _target = 0;
    uint64_t _suspendFrame = 0;
    std::function<bool()> _until;
};

class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineState> s) : _state(std::move(s)) {}
    void Stop() const {
        if (auto s = _state.lock()) s->Stop();
    }
    bool Running() const {
        auto s = _state.lock();
        return s && !s->Done();
    }
    explicit operator bool() const { return !_state.expired(); }
    bool operator==(const RoutineHandle& o) const {
        return !_state.owner_before(o._state) && !o._state.owner_before(_state);
    }

private:
    std::weak_ptr<RoutineState> _state;
};

// Awaitables.
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitSecondsRealtime {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
// Polled once per frame from the next frame on.
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

class RoutineScheduler {
public:
    static RoutineScheduler& Instance();

    RoutineHandle Start(Component& host, Routine routine);
    // Resumes every routine whose wait is over; run once per frame.
    void Update();
    // Drops every routine (between tests, or when a scene is unloaded).
    void Clear();
    size_t Count() const { return _routines.size(); }

private:
    std::vector<std::shared_ptr<RoutineState>> _routines;
    bool _updating = false;
};
