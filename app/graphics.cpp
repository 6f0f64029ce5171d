// Opening the window and the renderer for a run, and the screenshot at its end.
#include "app/graphics.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "engine/app/engine.h"
#include "engine/log/log.h"
#include "engine/platform/gl_renderer.h"
#include "engine/platform/mixer_audio_backend.h"
#include "engine/platform/sdl_input_source.h"
#include "engine/platform/sdl_window.h"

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
}

std::unique_ptr<InputSource> Graphics::PlayerInput() {
    return std::make_unique<SdlInputSource>(_window->Handle());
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
