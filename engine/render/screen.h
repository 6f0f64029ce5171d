// Size of the drawable window in pixels, as the window backend (or a test) reports it.
#pragma once

#include <functional>

#include "engine/math/vec.h"

namespace Screen {
int Width();
int Height();
inline Vec2 Size() {
    return {float(Width()), float(Height())};
}
// Sizes below one pixel are raised to one, so aspect ratios stay finite.
void SetSize(int width, int height);

// Whether the game fills the display. Without a window (headless runs, tests) the
// wish is only kept; a window backend installs the handler that applies it.
bool FullScreen();
void SetFullScreen(bool on);
// `apply` gets each change (and the current wish when installed); null removes it.
void SetFullScreenHandler(std::function<void(bool)> apply);
}  // namespace Screen
