// Size of the drawable window in pixels, as the window backend (or a test) reports it.
#pragma once

#include "engine/math/vec.h"

namespace Screen {
int Width();
int Height();
inline Vec2 Size() {
    return {float(Width()), float(Height())};
}
// Sizes below one pixel are raised to one, so aspect ratios stay finite.
void SetSize(int width, int height);
}  // namespace Screen
