// The primary pointer as the UI sees it in one frame, read from the input module or fed by code.
#pragma once

#include "engine/math/vec.h"

struct PointerState {
    bool down = false;  // pressed during this frame
    bool held = false;  // pressed now; true on the frame of the press, false on the release
    bool up = false;    // released during this frame
    Vec2 position;      // screen pixels from the bottom left
};
