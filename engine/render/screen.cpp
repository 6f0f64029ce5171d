// The window size as last reported.
#include "engine/render/screen.h"

#include <algorithm>

namespace {
// Keeps the window size and the full-screen wish in file-wide variables and passes the wish on to
// a replaceable handler.
int gWidth = 1280;
int gHeight = 720;
bool gFullScreen = false;
std::function<void(bool)>& FullScreenHandler() {
    static std::function<void(bool)> handler;
    return handler;
}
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
bool FullScreen() {
    return gFullScreen;
}
void SetFullScreen(bool on) {
    // Stored before the handler runs, so a handler that asks FullScreen() sees the new value.
    gFullScreen = on;
    if (FullScreenHandler()) FullScreenHandler()(on);
}
void SetFullScreenHandler(std::function<void(bool)> apply) {
    FullScreenHandler() = std::move(apply);
    if (FullScreenHandler()) FullScreenHandler()(gFullScreen);
}
}  // namespace Screen
