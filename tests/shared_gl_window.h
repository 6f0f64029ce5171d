// The test program's one offscreen window and GL context, opened on first use and never
// closed: the software GL driver keeps a few allocations until the process ends, which the
// leak checker would report as ours once the driver is unloaded. Every drawing test of the
// program uses this one, so a second context never takes over from the first.
#pragma once

#include <string>

#include "engine/platform/sdl_window.h"

// The window, or null with the reason in `error` where no GL context can be had.
inline SdlWindow* SharedGlWindow(std::string& error) {
    static std::string openError;
    static SdlWindow* window = [] {
        SdlWindowOptions o;
        o.offscreen = true;
        o.width = 64;
        o.height = 64;
        return SdlWindow::Open(o, &openError).release();
    }();
    error = openError;
    return window;
}
