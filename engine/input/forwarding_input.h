// A source that polls one kept elsewhere, so that a run which starts its engine
// anew (and with it the input module) keeps one input chain, recording and all.
#pragma once

#include "engine/input/input_source.h"

class ForwardingInput final : public InputSource {
public:
    explicit ForwardingInput(InputSource& to) : _to(to) {}
    void Poll(InputState& state) override { _to.Poll(state); }
    InputSource* Wrapped() override { return &_to; }

private:
    InputSource& _to;
};
