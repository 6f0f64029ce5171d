// SDL window and GL ES context creation.
#include "engine/platform/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/input/input_module.h"
#include "engine/io/asset_reader.h"
#include "engine/io/data_path.h"
#include "engine/log/log.h"
#include "engine/platform/sdl_input_source.h"
#include "engine/render/screen.h"
#include "engine/render/texture.h"

namespace {

// The application icon, from the data folder, for the title bar and the task switcher.
void SetIcon(SDL_Window* window) {
    // A missing or undecodable icon only costs a warning: each failure path logs and returns, so
    // the window opens without one.
    const char* file = "icons/tarvo-64.png";
    std::string bytes, why;
    if (!Assets::Read(DataPath::Of(file), Assets::PictureCap, bytes, &why)) {
        Log::Warning(std::string("window: no icon: ") + file + ": " + why);
        return;
    }
    auto icon = Texture::Decode(std::vector<uint8_t>(bytes.begin(), bytes.end()), file, &why);
    if (!icon) {
        Log::Warning("window: no icon: " + why);
        return;
    }
    // The texture keeps the bottom row first, as GL uploads it; a surface starts at the top.
    size_t row = size_t(icon->width) * 4;
    // Rows are copied in reverse order. For a 64 x 64 picture a row is 256 bytes, so y = 0 copies
    // from offset 63 * 256 = 16128, the last row stored.
    std::vector<uint8_t> topFirst(icon->pixels.size());
    for (int y = 0; y < icon->height; ++y)
        std::copy_n(icon->pixels.begin() + std::ptrdiff_t(row * size_t(icon->height - 1 - y)), row,
                    topFirst.begin() + std::ptrdiff_t(row * size_t(y)));
    // The surface borrows the pixels instead of copying them, so `topFirst` has to outlive it. The
    // pitch is `row` because the rows are packed without padding.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        topFirst.data(), icon->width, icon->height, 32, int(row), SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        Log::Warning("window: no icon: " + std::string(SDL_GetError()));
        return;
    }
    // SDL keeps its own copy of the icon, which is why the surface can be freed and `topFirst` can
    // go out of scope straight after.
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

}  // namespace

bool SdlWindow::DisplayAvailable() {
    // An empty variable counts as unset. A driver forced to "offscreen" wins over a running
    // desktop session, so Open then takes its offscreen path.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && std::string(driver) == "offscreen") return false;
    return (x11 && *x11) || (wayland && *wayland);
}

std::unique_ptr<SdlWindow> SdlWindow::Open(const SdlWindowOptions& o, std::string* error) {
    // The message is built before the half-opened window is destroyed, so SDL_GetError still holds
    // the error of the call that failed.
    auto fail = [&](const std::string& why) -> std::unique_ptr<SdlWindow> {
        if (error) *error = "window: " + why + ": " + SDL_GetError();
        return nullptr;
    };
    // From here on the destructor does the cleanup: it tests each member, so an early return
    // releases just what was created so far.
    std::unique_ptr<SdlWindow> w(new SdlWindow());
    w->_offscreen = o.offscreen || !DisplayAvailable();
    // The offscreen driver is chosen by hint before video starts; the environment variable
    // the user may have set says the same.
    if (w->_offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("cannot start SDL video");
    w->_videoInit = true;

    // These attributes must be set before SDL_CreateWindow, since the window's pixel format is
    // chosen from them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the renderer draws into its own buffers

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (!w->_offscreen) flags |= SDL_WINDOW_RESIZABLE;
    w->_window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  o.width, o.height, flags);
    if (!w->_window) return fail("cannot create the window");
    if (!w->_offscreen) SetIcon(w->_window);
    w->_context = SDL_GL_CreateContext(w->_window);
    if (!w->_context) return fail("cannot create an OpenGL ES 3.0 context");
    SDL_GL_MakeCurrent(w->_window, static_cast<SDL_GLContext>(w->_context));
    // The swap interval belongs to the current context, so this has to follow SDL_GL_MakeCurrent.
    // If the driver refuses it, `_paced` makes Swap do the waiting.
    if (o.vsync && !w->_offscreen && SDL_GL_SetSwapInterval(1) != 0) {
        Log::Warning("window: no vsync: " + std::string(SDL_GetError()) +
                     "; holding 60 frames a second instead");
        w->_paced = true;
    }
    if (!o.vsync || w->_offscreen) SDL_GL_SetSwapInterval(0);
    // Gives Screen its size before the first frame; the log line below reads it too.
    w->SyncSize();
    // An offscreen window has no display to fill; a visible one follows the wish.
    if (!w->_offscreen) {
        // The handler keeps the raw SDL handle, not the SdlWindow, so it must be removed before
        // that handle is destroyed; the destructor does so first.
        SDL_Window* handle = w->_window;
        Screen::SetFullScreenHandler([handle](bool on) {
            if (SDL_SetWindowFullscreen(handle, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
                Log::Warning("window: cannot switch full screen: " + std::string(SDL_GetError()));
        });
    }
    Log::Info(std::string("window: ") + (w->_offscreen ? "offscreen " : "") +
              std::to_string(Screen::Width()) + "x" + std::to_string(Screen::Height()) +
              " through the " + SDL_GetCurrentVideoDriver() + " video driver");
    return w;
}

// Teardown runs against the order of creation: the handler that holds the window, the context, the
// window, then the video subsystem. Subsystems are counted by SDL, so `_videoInit` keeps a failed
// start from being matched by a quit.
SdlWindow::~SdlWindow() {
    if (_window && !_offscreen) Screen::SetFullScreenHandler(nullptr);
    if (_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    if (_window) SDL_DestroyWindow(_window);
    if (_videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// On a high-density screen the drawable is larger than the window: 1280 x 720 at scale 2 gives
// 2560 x 1440. If no positive size is reported, Screen keeps its last one, and SetSize is called
// only on a change.
void SdlWindow::SyncSize() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(_window, &w, &h);
    if (w <= 0 || h <= 0) SDL_GetWindowSize(_window, &w, &h);
    if (w > 0 && h > 0 && (w != Screen::Width() || h != Screen::Height())) Screen::SetSize(w, h);
}

void SdlWindow::Swap() {
    SDL_GL_SwapWindow(_window);
    if (!_paced) return;
    // Without vsync a window would redraw as fast as it can and keep a core busy.
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    // Ticks in a sixtieth of a second. With a counter of 1,000,000,000 per second that is
    // 16,666,666; if 10,000,000 have passed, the delay is 6,666,666 * 1000 / 1,000,000,000 = 6 ms,
    // rounded down. The first swap has no predecessor and does not wait.
    const uint64_t frame = frequency / 60;
    uint64_t now = SDL_GetPerformanceCounter();
    if (_lastSwap != 0 && now - _lastSwap < frame) {
        SDL_Delay(static_cast<Uint32>((frame - (now - _lastSwap)) * 1000 / frequency));
        // Read again after the delay, so that the next frame is measured from the end of the wait
        // and not from its start.
        now = SDL_GetPerformanceCounter();
    }
    _lastSwap = now;
}

SdlWindowModule::SdlWindowModule(SdlWindow& window, bool readWindowEvents)
    : _window(window), _readWindowEvents(readWindowEvents) {}
SdlWindowModule::~SdlWindowModule() = default;

void SdlWindowModule::Render() {
    if (!_window.Offscreen()) {
        _window.Swap();
        return;
    }
    // Nothing is swapped offscreen, so glFinish takes its place and blocks until the GL commands
    // issued so far are done. Its address is looked up on the first such frame, when the context
    // exists, and kept.
    if (!_finish) _finish = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
    if (_finish) _finish();
}

void SdlWindowModule::BeginFrame() {
    // The size is followed even when the module does not read events or there is no InputModule.
    _window.SyncSize();
    if (!_readWindowEvents) return;
    Engine* engine = Engine::Current();
    InputModule* input = engine ? engine->FindModule<InputModule>() : nullptr;
    if (!input) return;
    if (!_events) _events = std::make_unique<SdlInputSource>(_window.Handle());
    // SDL_PeepEvents does not gather events by itself, so the queue is filled first. The loop
    // takes up to 32 at a time: 70 waiting events come as 32, 32 and 6, and the next call returns
    // 0.
    SDL_PumpEvents();
    SDL_Event events[32];
    int n = 0;
    while ((n = SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_SYSWMEVENT)) > 0)
        for (int i = 0; i < n; ++i) _events->Handle(events[i], input->State());
    // The window's pointer and keys are not this run's input.
    SDL_FlushEvents(SDL_KEYDOWN, SDL_LASTEVENT);
    // Passes a quit request found in the input state on to the engine.
    if (input->State().QuitRequested()) engine->quitRequested = true;
}
