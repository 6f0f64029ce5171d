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
class SdlWindowModule final : public EngineModule {
public:
    explicit SdlWindowModule(SdlWindow& window) : _window(window) {}
    void BeginFrame() override { _window.SyncSize(); }
    void Render() override {
        if (!_window.Offscreen()) _window.Swap();
    }

private:
    SdlWindow& _window;
};
