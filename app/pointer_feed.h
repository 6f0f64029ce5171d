// Hands the pointer the input module polled to the UI's event system each
// frame, between the input poll and the UI's routing; added after both modules.
#pragma once

#include "engine/app/engine.h"
#include "engine/input/input_module.h"
#include "engine/ui/pointer_state.h"
#include "engine/ui/ui_module.h"

class PointerFeed final : public EngineModule {
public:
    PointerFeed(InputModule& input, UIModule& ui) : _input(input), _ui(ui) {}
    void BeginFrame() override {
        const InputState& s = _input.State();
        _ui.FeedPointer(PointerState{s.PointerPressed(), s.PointerHeld(), s.PointerReleased(),
                                     s.PointerPosition()});
    }

private:
    InputModule& _input;
    UIModule& _ui;
};
