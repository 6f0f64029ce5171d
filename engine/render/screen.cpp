// The window size as last reported.
#include "engine/render/screen.h"

#include <algorithm>

namespace {
int gWidth = 1280;
int gHeight = 720;
}  // namespace

namespace Screen {
int Width() {
    return gWidth;
}
int Height() {
    return gHeight;
}
void SetSize(int width, int height) {
    gWidth = std::max(width, 1);
    gHeight = std::max(height, 1);
}
}  // namespace Screen
