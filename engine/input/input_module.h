// The input service of the frame loop: polls its source at the frame's input
// phase into the state the Input facade reads.
#pragma once

#include <memory>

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

    void ReadInput() override;

private:
    std::unique_ptr<InputSource> _source;
    InputState _state;
};
