// Reading the input source once a frame.
#include "engine/input/input_module.h"

#include "engine/os/quit_signal.h"

namespace {
// Drives one input frame: the source posts events, the capture takes out what it wants, and the
// state applies the rest.
InputModule* gCurrent = nullptr;
}

InputModule::InputModule(std::unique_ptr<InputSource> source) : _source(std::move(source)) {
    gCurrent = this;
}

InputModule::~InputModule() {
    // A newer module may have taken the place already; destroying the older one must not clear it.
    if (gCurrent == this) gCurrent = nullptr;
}

InputModule* InputModule::Current() {
    return gCurrent;
}

InputState& InputModule::PollFrame() {
    uint64_t frame = Time::FrameCount();
    if (_polledFrame == frame) return _state;
    // Marked before polling, so a call of PollFrame made during the poll returns instead of
    // polling again.
    _polledFrame = frame;
    _state.BeginFrame();
    if (_source) _source->Poll(_state);
    if (_capture) _state.Capture(*_capture);
    // Runs before EndFrame, while the events left over by the capture are still queued.
    for (InputSource* s = _source.get(); s; s = s->Wrapped()) s->Settled(_state);
    _state.EndFrame(Time::UnscaledDeltaTime());
    if (QuitSignal::Requested()) _state.RequestQuit();
    if (_state.QuitRequested())
        if (Engine* engine = Engine::Current()) engine->quitRequested = true;
    return _state;
}
