// What game code asks of input: the primary pointer (mouse or first touch), keys
// by name, the "Horizontal" and "Vertical" axes and the screen size. Reads the running
// input module; with none, everything is idle.
#pragma once

#include <string_view>

#include "engine/input/input_state.h"
#include "engine/math/vec.h"

namespace Input {
// The state being read (an idle one when no input module runs).
const InputState& State();

// Only button 0, the primary pointer, exists; other buttons read false.
bool GetMouseButtonDown(int button = 0);  // went down this frame
bool GetMouseButton(int button = 0);      // held this frame, the press frame included
bool GetMouseButtonUp(int button = 0);    // went up this frame
Vec2 MousePosition();                     // pixels, y up from the bottom left

// Key names as SDL spells them, any case: "a", "left", "space", "return", "escape".
bool GetKey(std::string_view name);
bool GetKeyDown(std::string_view name);
bool GetKeyUp(std::string_view name);

// Smoothed towards the keys at 3 per second, back to rest at 3 per second,
// through zero at once on a reversal; [-1, 1].
float GetAxis(std::string_view name);
// -1, 0 or 1 from the keys held now.
float GetAxisRaw(std::string_view name);

Vec2 ScreenSize();  // pixels
// Wheel or pinch steps this frame, positive to zoom in.
float ScrollDelta();
}  // namespace Input
