// The input service of the frame loop: polls its source at the frame's start into the
// state the Input facade and the UI read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/app/engine.h"
#include "engine/input/input_source.h"
#include "engine/input/input_state.h"

class InputModule final : public EngineModule {
public:
    explicit InputModule(std::unique_ptr<InputSource> source = nullptr);
    ~InputModule() override;
    InputModule(const InputModule&) = delete;

    // The module the Input facade reads: the one created last, while it lives.
    static InputModule* Current();

    InputState& State() { return _state; }
    InputSource* Source() { return _source.get(); }
    // The source of that type, looking through wrappers such as a recording.
    template <class T>
    T* SourceAs() {
        for (InputSource* s = _source.get(); s; s = s->Wrapped())
            if (auto* t = dynamic_cast<T*>(s)) return t;
        return nullptr;
    }
    // Replaces the source; the state (held keys, pointer) carries over.
    void SetSource(std::unique_ptr<InputSource> source) { _source = std::move(source); }
    // Sees each frame's events before the state applies them and is asked what it wants of
    // them; null: none. Not owned.
    void SetCapture(InputCapture* capture) { _capture = capture; }
    InputCapture* Capture() const { return _capture; }

    // Reads the source into the state once a frame and returns the state: the first call of
    // a frame polls, later ones return what that poll gave. Whatever needs this frame's input
    // during the frame start (the UI module) calls it, so the order modules were added in
    // does not matter.
    InputState& PollFrame();

    void BeginFrame() override { PollFrame(); }

private:
    std::optional<uint64_t> _polledFrame;  // the clock's frame count at the last poll
    std::unique_ptr<InputSource> _source;
    InputState _state;
    InputCapture* _capture = nullptr;
};
