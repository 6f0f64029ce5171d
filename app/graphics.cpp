// Opening the window and the renderer for a run, and the screenshot at its end.
#include "app/graphics.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "app/bus_notes.h"
#include "engine/app/engine.h"
#include "engine/log/log.h"
#include "engine/platform/debug_overlay.h"
#include "engine/platform/gl_renderer.h"
#include "engine/platform/mixer_audio_backend.h"
#include "engine/platform/sdl_input_source.h"
#include "engine/platform/sdl_window.h"
#include "engine/ui/recent_notes.h"

bool DisplayAvailable() {
    return SdlWindow::DisplayAvailable();
}

DisplayChoice ChooseDisplay(const Options& o, bool displayAvailable, std::string* notice) {
    DisplayChoice p;
    if (o.screenshot) {
        p.draw = true;
        p.offscreen = o.headless || !displayAvailable;
        return p;
    }
    if (o.headless) return p;
    if (!displayAvailable) {
        if (notice) *notice = "tarvo: no display found; running headless";
        return p;
    }
    p.draw = true;
    p.realTime = true;
    return p;
}

Graphics::Graphics() = default;
Graphics::~Graphics() = default;

bool Graphics::Open(const DisplayChoice& display, std::string* error) {
    SdlWindowOptions wo;
    wo.offscreen = display.offscreen;
    _window = SdlWindow::Open(wo, error);
    return _window != nullptr;
}

void Graphics::AddModules(Engine& engine) {
    auto renderer = std::make_unique<GlRenderer>();
    renderer->presentToWindow = !_window->Offscreen();
    _renderer = &engine.AddModule(std::move(renderer));
    engine.AddModule(std::make_unique<SdlWindowModule>(*_window));
    AddOverlay(engine);
}

void Graphics::AddOverlay(Engine& engine) {
    // The overlay is a debugging aid: a run goes on without it rather than fail.
    try {
        _overlay = &engine.AddModule(std::make_unique<DebugOverlay>(_window->Handle()));
    } catch (const std::runtime_error& e) {
        Log::Warning(std::string(e.what()) + "; running without the debug overlay");
        return;
    }
    DebugOverlay* overlay = _overlay;
    GlRenderer* renderer = _renderer;
    _renderer->drawOnTop = [overlay] { overlay->Draw(); };
    // Per-phase times and allocation counts are not measured yet: those figures stay empty.
    overlay->figures = [renderer](DebugOverlay::Figures& f) {
        f.drawCalls = renderer->DrawCalls();
    };
    NoteBusEvents(DebugGUI::Notes());
}

std::unique_ptr<InputSource> Graphics::PlayerInput() {
    auto source = std::make_unique<SdlInputSource>(_window->Handle());
    if (DebugOverlay* overlay = _overlay)
        source->listeners.push_back([overlay](const SDL_Event& e) { overlay->HandleSdlEvent(e); });
    return source;
}

bool Graphics::Screenshot(const std::string& path) {
    std::string error;
    if (!_renderer || !_renderer->WriteScreenshot(path, &error)) {
        std::fprintf(stderr, "tarvo: %s\n",
                     _renderer ? error.c_str() : "screenshot: no renderer was running");
        return false;
    }
    Log::Info("screenshot: " + path);
    return true;
}

float RealClock::Elapsed() {
    double now =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    float dt = _last < 0 ? 0.0f : float(now - _last);
    _last = now;
    return dt;
}

std::unique_ptr<AudioBackend> SoundFor(const DisplayChoice& display) {
    if (!display.realTime) return nullptr;
    std::string error;
    auto mixer = MixerAudioBackend::Open(&error);
    if (!mixer) Log::Warning("audio: no sound device (" + error + "); playing silently");
    return mixer;
}
