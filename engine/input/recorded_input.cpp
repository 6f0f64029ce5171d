// The recording wrapper and the replay source.
#include "engine/input/recorded_input.h"

#include <algorithm>

#include "engine/input/input_state.h"
#include "engine/log/log.h"
#include "engine/time/frame_clock.h"

// One source passes another's input through while noting it frame by frame; the other posts such
// frames again, one per poll. Both put a tap on the state for the length of an inner poll and then
// hand back the tap they displaced. Replay picks its frame by poll count alone and compares the
// time only to report a mismatch.
RecordingInput::RecordingInput(std::unique_ptr<InputSource> inner,
                               std::function<void(const RecordedFrame&)> onFrame)
    : _inner(std::move(inner)), _onFrame(std::move(onFrame)) {}

void RecordingInput::Poll(InputState& state) {
    _frame.frame = ++_polls;
    _frame.time = Time::UnscaledDeltaTime();
    _frame.window = windowSize ? windowSize() : Vec2{};
    _frame.events.clear();
    InputState::Tap next;
    next = state.SetTap([this, &state, &next](const InputEvent& e) {
        // Setting a size to what it already is changes nothing: sources that report it every
        // frame would only fill the file. What only the overlay reads is not kept.
        bool same = e.kind == InputEventKind::ScreenSize && e.position == state.ScreenSize();
        bool overlayOnly = e.kind == InputEventKind::Text || e.kind == InputEventKind::TouchDown ||
                           e.kind == InputEventKind::TouchUp;
        if (!same && !overlayOnly) _frame.events.push_back(e);
        return !next || next(e);
    });
    if (_inner) _inner->Poll(state);
    state.SetTap(std::move(next));
}

void RecordingInput::Settled(const InputState& state) {
    // What the overlay took never reached the game, and a replay has no overlay open to take
    // it again: the file keeps only what the game was given.
    for (const InputEvent& taken : state.TakenByCapture()) {
        auto it = std::find(_frame.events.begin(), _frame.events.end(), taken);
        if (it != _frame.events.end()) _frame.events.erase(it);
    }
    if (_onFrame) _onFrame(_frame);
}

ReplayInput::ReplayInput(std::vector<RecordedFrame> frames) : _frames(std::move(frames)) {}

float ReplayInput::TimeOf(uint64_t frame) const {
    if (frame == 0 || frame > _frames.size()) return 0;
    return _frames[frame - 1].time;
}

void ReplayInput::Warn(uint64_t frame, const std::string& what) {
    if (_warned) return;
    _warned = true;
    Log::Warning("replay: frame " + std::to_string(frame) + " of an older recording " + what +
                 ", so the run may part from the recording here");
}

void ReplayInput::Poll(InputState& state) {
    uint64_t now = ++_polls;
    if (window) {
        InputState::Tap next = state.SetTap([this, &next](const InputEvent& e) {
            if (e.kind != InputEventKind::Quit) return false;
            _windowClosed = true;
            return !next || next(e);
        });
        window->Poll(state);
        state.SetTap(std::move(next));
    }
    if (now > _frames.size()) return;
    const RecordedFrame& f = _frames[now - 1];
    if (_mismatch.empty() && f.time != Time::UnscaledDeltaTime())
        _mismatch = "frame " + std::to_string(now) + " took " +
                    std::to_string(Time::UnscaledDeltaTime()) + " s, recorded " +
                    std::to_string(f.time) + " s";
    if (setWindowSize && f.window.x > 0 && f.window.y > 0) setWindowSize(f.window);
    // Older recordings kept the stick as deflections, which the stick took up in its own
    // physics step, after the bike's: the bike answered a change from the frame's second step
    // on. A finger counts from the first step of the frame it comes in, so a change in a frame
    // that runs physics steps is held for the next frame. That replays the file as it was
    // recorded when the frame runs one step (always at 60 frames a second); a frame of two
    // or more steps answers the change one step later than it did.
    // Those records also held the stick through a panel drawn over it; a finger waits until
    // it can press the stick, and the run may part from the recording there.
    std::vector<std::optional<Vec2>> heldNow;
    heldNow.swap(_stickLater);
    int steps = Time::StepsThisFrame();
    for (const InputEvent& e : f.events)
        if (e.kind == InputEventKind::Stick) {
            (steps > 0 ? _stickLater : heldNow)
                .push_back(e.hasValue ? std::optional<Vec2>(e.position) : std::nullopt);
            if (steps > 1) Warn(now, "changes the stick in a frame of " + std::to_string(steps) +
                                         " physics steps: the bike answers it one step late");
        }
    for (size_t i = 0; i < heldNow.size(); ++i)
        if (!_stick.Hold(heldNow[i], state)) {
            Warn(now, "holds the stick while it cannot be pressed: the finger waits for it");
            // Only the last deflection matters once the stick can be pressed.
            _stickLater.insert(_stickLater.begin(), heldNow.back());
            break;
        }
    for (const InputEvent& e : f.events) {
        if (e.kind == InputEventKind::Stick) continue;
        if (e.kind == InputEventKind::ReleaseAll) _stick.Forget();
        state.Post(e);
    }
}
