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
    template <class T>
    T* SourceAs() {
        return dynamic_cast<T*>(_source.get());
    }
    // Replaces the source; the state (held keys, pointer) carries over.
    void SetSource(std::unique_ptr<InputSource> source) { _source = std::move(source); }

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
};
