// The primary pointer as the UI sees it in one frame; the app fills it from its input source.
#pragma once

#include "engine/math/vec.h"

struct PointerState {
    bool down = false;  // pressed during this frame
    bool held = false;  // pressed now; true on the frame of the press, false on the release
    bool up = false;    // released during this frame
    Vec2 position;      // screen pixels from the bottom left
};
