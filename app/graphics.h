// Whether and how a run shows its pictures: no GL at all for headless runs, a desktop window
// for play, or an offscreen GL context for screenshots where there is no display.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/options.h"

class AudioBackend;
class DebugOverlay;
class Engine;
class GlPixelCount;
class GlRenderer;
class SceneNode;
class InputSource;
class SdlWindow;

struct DisplayChoice {
    bool draw = false;               // open a GL context and render
    bool offscreen = false;          // no visible window
    bool realTime = false;           // frames take the real elapsed time (play in a window)
    int width = 1280, height = 720;  // the window or offscreen picture at start
};

// Whether a desktop display can be reached.
bool DisplayAvailable();

// The display the options ask for. `notice` gets a line for the user when a window was
// wanted but no display exists (the run then goes on headless).
DisplayChoice ChooseDisplay(const Options& options, bool displayAvailable, std::string* notice);

// The sound device for play in a window (SDL2_mixer, on its dummy driver where no sound
// card answers); null for every other run, which keeps the headless backend.
std::unique_ptr<AudioBackend> SoundFor(const DisplayChoice& display);

// The window, its GL context and the renderer of one run.
class Graphics {
public:
    Graphics();
    ~Graphics();
    Graphics(const Graphics&) = delete;

    // Opens the window (offscreen or visible); false with the reason in `error`.
    bool Open(const DisplayChoice& display, std::string* error);
    // A screenshot run: frames are simulated without drawing, but for the first (which warms
    // the renderer up: shaders, textures, targets); Screenshot draws the frame it writes.
    bool drawWrittenFramesOnly = false;
    // F12's pictures go to the pictures folder, else under this folder's screenshots/.
    std::filesystem::path dataDir;
    // Adds the renderer, the window's frame part and the debug overlay to the engine (after
    // its other modules).
    // `readWindowEvents`: the run's input is not the window's (a script, the autopilot), so the
    // window module reads the window's close, focus and background events itself.
    void AddModules(Engine& engine, bool readWindowEvents = false);
    // Counts the pixels of this node in every drawn picture (set before AddModules).
    void CountPixelsOf(std::function<SceneNode*()> subject);
    // The last drawn frame's count: the node's pixels and those not covered; false when
    // nothing is counted or the frame was not drawn.
    bool TakeCountedPixels(int& pixels, int& visible);
    // Input from the window's events (pointer, touches, keys, close).
    std::unique_ptr<InputSource> PlayerInput();
    // Writes the last rendered frame; prints the reason and returns false on failure.
    bool Screenshot(const std::string& path);
    // Draws the scene as it stands once more, then writes that picture (a frame shown at
    // another quality level); prints the reason and returns false on failure.
    bool ScreenshotNow(const std::string& path);

private:
    void AddOverlay(Engine& engine);

    std::unique_ptr<SdlWindow> _window;
    GlRenderer* _renderer = nullptr;
    bool _drewThisFrame = false;
    DebugOverlay* _overlay = nullptr;
    std::function<SceneNode*()> _countSubject;
    std::unique_ptr<GlPixelCount> _pixelCount;
    bool _countedThisFrame = false;
};

// Real seconds since the last call (0 on the first); the engine's clock caps long gaps.
class RealClock {
public:
    float Elapsed();

private:
    double _last = -1;
};
