// The primary pointer as the UI sees it in one frame, read from the input module or fed by code.
#pragma once

#include <optional>

#include "engine/input/input_state.h"
#include "engine/math/vec.h"

struct PointerState {
    bool down = false;  // pressed during this frame
    bool held = false;  // pressed now; true on the frame of the press, false on the release
    bool up = false;    // released during this frame
    Vec2 position;      // screen pixels from the bottom left
    // Where the press of this frame began when the pointer moved on within the
    // frame: the press goes there, then a drag to `position`.
    std::optional<Vec2> pressPosition;
};

// The primary pointer of one frame of input, as the UI routes it.
inline PointerState ReadPointer(const InputState& s) {
    return PointerState{s.PointerPressed(), s.PointerHeld(), s.PointerReleased(),
                        s.PointerPosition(), s.PointerPressPosition()};
}
