// The game window and its OpenGL ES 3.0 context: a resizable desktop window, or an offscreen
// one (SDL's offscreen driver, a real GL context through EGL) when there is no display or a
// picture is all that is wanted. Its drawable size is what Screen reports.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/app/engine.h"

struct SDL_Window;

struct SdlWindowOptions {
    std::string title = "Tarvo";
    int width = 1280;  // window size at start, in window coordinates
    int height = 720;
    bool offscreen = false;  // no visible window: the offscreen video driver
    bool vsync = true;
};

class SdlWindow {
public:
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;

    // Whether a desktop display can be reached (an X11 or Wayland session).
    static bool DisplayAvailable();
    // Opens the window and makes its context current; null with the reason in `error`.
    static std::unique_ptr<SdlWindow> Open(const SdlWindowOptions& options, std::string* error);

    SDL_Window* Handle() const { return _window; }
    bool Offscreen() const { return _offscreen; }
    // Reads the drawable size and hands it to Screen::SetSize.
    void SyncSize();
    void Swap();

private:
    SdlWindow() = default;
    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    bool _offscreen = false;
    bool _paced = false;     // a visible window without vsync: Swap holds the frame rate
    uint64_t _lastSwap = 0;  // SDL performance counter at the last swap
    bool _videoInit = false;
};

// The window's part of the frame: the screen size follows the window after input is read,
// and the finished picture is shown after the renderer drew it (add it after the renderer).
class SdlInputSource;

// With `readWindowEvents` (runs whose input comes from a script or the autopilot, not from the
// window) the module reads the window's own events itself: closing, focus, minimising, the
// application's background, so that such runs end when the window closes and pause like played
// ones; the window's pointer and key events are dropped then.
class SdlWindowModule final : public EngineModule {
public:
    explicit SdlWindowModule(SdlWindow& window, bool readWindowEvents = false);
    ~SdlWindowModule() override;
    void BeginFrame() override;
    // A visible window shows the picture; an offscreen one waits for the drawing to finish,
    // so the CPU never runs frames ahead of a software GL that would then hold up the exit.
    void Render() override;

private:
    SdlWindow& _window;
    bool _readWindowEvents;
    std::unique_ptr<SdlInputSource> _events;  // translates the window's events
    void (*_finish)() = nullptr;              // glFinish
};
