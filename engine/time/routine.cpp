/*
 * Runs coroutines in steps from the frame loop. Start moves the coroutine out of its Routine into
 * a shared state, lists that state with the scheduler and the host, and runs the first step at
 * once. Each co_await then writes its wait into the state through the promise, and Update compares
 * that record with the clock to decide whom to resume. Finishing destroys the coroutine frame
 * immediately, but the state stays listed until the sweep at the end of Update.
 */
#include "engine/time/routine.h"

#include <algorithm>

#include "engine/log/log.h"
#include "engine/scene/scene.h"
#include "engine/time/frame_clock.h"

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (_handle) _handle.destroy();
        _handle = o._handle;
        o._handle = {};
    }
    return *this;
}

// Frees a coroutine that was never started; after Release the handle is null and the scheduler's
// state owns the frame.
Routine::~Routine() {
    if (_handle) _handle.destroy();
}

RoutineState::~RoutineState() {
    if (_handle) _handle.destroy();
}

void RoutineState::Stop() {
    _stopRequested = true;
    // A coroutine may be destroyed only while suspended, so during its own step the flag alone is
    // set and Resume finishes the job.
    if (!_running) Finish();
}

// May run more than once: the handle is nulled after the destroy, so neither a second call nor the
// destructor frees the frame again. Dropping the condition releases its captures.
void RoutineState::Finish() {
    _done = true;
    if (_handle) {
        _handle.destroy();
        _handle = {};
    }
    _until = nullptr;
}

void RoutineState::Resume() {
    if (_done || !_handle) return;
    _running = true;
    _wait = WaitKind::None;
    _handle.resume();
    _running = false;
    // The promise is still readable after a throw because final_suspend keeps the frame alive
    // until Finish. Rethrowing is the way to reach the exception's type and message.
    if (auto err = _handle.promise().error) {
        _handle.promise().error = nullptr;
        try {
            std::rethrow_exception(err);
        } catch (const std::exception& e) {
            ReportError("routine", _hostRef ? _host->Node().Path() : "?", e);
        } catch (...) {
            Log::Error("routine: step threw a non-standard exception");
        }
        Finish();
        return;
    }
    if (_stopRequested || _handle.done()) Finish();
}

static RoutineState& StateOf(Routine::Handle h) {
    return *h.promise().state;
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
    RoutineState& s = StateOf(h);
    s._wait = WaitKind::Seconds;
    s._target = Time::GameTime() + seconds;
    s._suspendFrame = Time::FrameCount();
}

void WaitSecondsRealtime::await_suspend(Routine::Handle h) const {
    RoutineState& s = StateOf(h);
    s._wait = WaitKind::SecondsUnscaled;
    s._target = Time::UnscaledTime() + seconds;
    s._suspendFrame = Time::FrameCount();
}

void NextFrame::await_suspend(Routine::Handle h) const {
    RoutineState& s = StateOf(h);
    s._wait = WaitKind::NextFrame;
    s._suspendFrame = Time::FrameCount();
}

void WaitUntil::await_suspend(Routine::Handle h) const {
    RoutineState& s = StateOf(h);
    s._wait = WaitKind::Until;
    // Copied into the state, where Update polls it without touching the coroutine frame.
    s._until = condition;
    s._suspendFrame = Time::FrameCount();
}

RoutineScheduler& RoutineScheduler::Instance() {
    static RoutineScheduler scheduler = [] {
        RoutineScheduler s;
        s._routines.reserve(64);  // more than a game runs at once: starting one never grows it
        return s;
    }();
    return scheduler;
}

RoutineHandle RoutineScheduler::Start(Component& host, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    auto state = std::allocate_shared<RoutineState>(RecyclingAllocator<RoutineState>());
    state->_handle = h;
    state->_host = &host;
    state->_hostRef = Ref<Component>(&host);
    // A plain pointer is enough: the state owns the frame that holds this promise.
    h.promise().state = state.get();
    if (!host.IsActiveAndEnabled()) {
        Log::Error("routine: cannot start a routine on '" + host.Node().Path() +
                   "' because the node is inactive");
        // Destroys the frame before its body has run at all.
        state->Finish();
        return {};
    }
    host._routines.push_back(state);
    _routines.push_back(state);
    state->Resume();  // the first step runs at once
    return RoutineHandle(state);
}

void RoutineScheduler::Update() {
    const uint64_t frame = Time::FrameCount();
    const double now = Time::GameTime();
    const double nowUnscaled = Time::UnscaledTime();
    constexpr double eps = 1e-6;
    // By index over the routines there were at the start: those started meanwhile wait for
    // the next frame, and the list owns every state until the removal below.
    bool outer = !_updating;
    _updating = true;
    size_t count = _routines.size();
    for (size_t i = 0; i < count && i < _routines.size(); ++i) {
        RoutineState* s = _routines[i].get();
        if (s->_done) continue;
        if (!s->_hostRef) {
            s->Finish();
            continue;
        }
        // A wait begun in frame 10 is first looked at in frame 11, so even WaitSeconds{0} lasts
        // one frame.
        if (frame <= s->_suspendFrame) continue;
        bool due = false;
        switch (s->_wait) {
            // None is left when a step suspends on an awaitable that records no wait; it is
            // resumed too, not stranded.
            case WaitKind::None:
            case WaitKind::NextFrame:
                due = true;
                break;
            case WaitKind::Seconds:
                due = now + eps >= s->_target;
                break;
            case WaitKind::SecondsUnscaled:
                due = nowUnscaled + eps >= s->_target;
                break;
            case WaitKind::Until:
                try {
                    due = !s->_until || s->_until();
                } catch (const std::exception& e) {
                    ReportError("routine condition", s->_host->Node().Path(), e);
                    s->Finish();
                }
                break;
        }
        if (due && !s->_done) s->Resume();
    }
    // Only the outermost call removes entries, since erasing in a nested one would shift the
    // indexes of the walk around it.
    if (!outer) return;
    _updating = false;
    // Forget finished routines, here and on their hosts.
    for (auto& s : _routines)
        if (s->_done && s->_hostRef) {
            auto& hr = s->_host->_routines;
            hr.erase(std::remove(hr.begin(), hr.end(), s), hr.end());
        }
    _routines.erase(
        std::remove_if(_routines.begin(), _routines.end(), [](auto& s) { return s->_done; }),
        _routines.end());
}

void RoutineScheduler::Clear() {
    for (auto& s : _routines) s->Finish();
    // During an update the walk still holds them; they go with the finished ones after it.
    if (!_updating) _routines.clear();
}
