// The recording wrapper and the replay source.
#include "engine/input/recorded_input.h"

#include "engine/input/input_state.h"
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
        // Setting a size or a stick to what it already is changes nothing: sources
        // that report them every frame would only fill the file.
        bool same = (e.kind == InputEventKind::ScreenSize && e.position == state.ScreenSize()) ||
                    (e.kind == InputEventKind::Stick &&
                     state.StickOverride() ==
                         (e.hasValue ? std::optional<Vec2>(e.position) : std::nullopt));
        if (!same) _frame.events.push_back(e);
        return !next || next(e);
    });
    if (_inner) _inner->Poll(state);
    // The lambda holds `next` by reference, so it must be off the state before this function
    // returns.
    state.SetTap(std::move(next));
    if (_onFrame) _onFrame(_frame);
}

ReplayInput::ReplayInput(std::vector<RecordedFrame> frames) : _frames(std::move(frames)) {}

float ReplayInput::TimeOf(uint64_t frame) const {
    if (frame == 0 || frame > _frames.size()) return 0;
    return _frames[frame - 1].time;
}

void ReplayInput::Poll(InputState& state) {
    uint64_t now = ++_polls;
    if (window) {
        InputState::Tap next = state.SetTap([this, &next](const InputEvent& e) {
            // Returning false drops the event, so of the window's input only a quit gets through.
            if (e.kind != InputEventKind::Quit) return false;
            _windowClosed = true;
            return !next || next(e);
        });
        window->Poll(state);
        state.SetTap(std::move(next));
    }
    // Past the end nothing more is posted, but the window was still polled above, so closing it is
    // still noticed.
    if (now > _frames.size()) return;
    const RecordedFrame& f = _frames[now - 1];
    if (_mismatch.empty() && f.time != Time::UnscaledDeltaTime())
        _mismatch = "frame " + std::to_string(now) + " took " +
                    std::to_string(Time::UnscaledDeltaTime()) + " s, recorded " +
                    std::to_string(f.time) + " s";
    if (setWindowSize && f.window.x > 0 && f.window.y > 0) setWindowSize(f.window);
    for (const InputEvent& e : f.events) PostInputEvent(state, e);
}
