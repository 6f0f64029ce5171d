// Opening the window and the renderer for a run, and the screenshot at its end.
#include "app/graphics.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "app/bus_notes.h"
#include "app/screenshot_key.h"
#include "engine/app/engine.h"
#include "engine/log/log.h"
#include "engine/platform/debug_overlay.h"
#include "engine/platform/gl_pixel_count.h"
#include "engine/platform/gl_renderer.h"
#include "engine/platform/mixer_audio_backend.h"
#include "engine/platform/sdl_input_source.h"
#include "engine/platform/sdl_window.h"
#include "engine/render/render_quality.h"
#include "engine/ui/recent_notes.h"

// Decides how a run is shown, then connects the window, renderer, debug overlay and screenshots to
// the engine. ChooseDisplay turns the options into a DisplayChoice, which Graphics::Open uses to
// make the window and SoundFor uses to decide on a sound device. AddModules needs that window and
// hands the renderer to the engine, keeping a plain pointer for statistics and screenshots. In a
// screenshot run a wrapper lets only the first frame be drawn, and Screenshot draws the one it
// writes.
bool DisplayAvailable() {
    return SdlWindow::DisplayAvailable();
}

DisplayChoice ChooseDisplay(const Options& o, bool displayAvailable, std::string* notice) {
    DisplayChoice p;
    p.width = o.width;
    p.height = o.height;
    // Measuring runs draw every frame: offscreen when headless (at the fixed frame time).
    if (o.screenshot || (o.drawAll && o.headless)) {
        p.draw = true;
        // This comes before the plain headless test, so a headless run can still draw. On a
        // desktop, --screenshot without --headless opens a visible window, but realTime stays
        // false and the frames do not follow the clock.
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

namespace {
// Hands the renderer only the frames a screenshot run draws; the rest are simulated.
class WrittenFramesRenderer final : public EngineModule {
public:
    WrittenFramesRenderer(std::unique_ptr<GlRenderer> renderer, bool& drew)
        : _renderer(std::move(renderer)), _drew(drew) {}
    void BeginFrame() override {
        // Cleared at each frame's start, so the draw call figure can tell a drawn frame from one
        // only simulated.
        _drew = false;
        _renderer->BeginFrame();
    }
    void PhysicsStep(float dt) override { _renderer->PhysicsStep(dt); }
    void Render() override {
        // Only the first call gets through. Graphics::Screenshot calls the renderer itself and so
        // is not stopped here.
        if (_warm) return;
        _warm = true;
        _renderer->Render();
        _drew = true;
    }
    void EndOfFrame() override { _renderer->EndOfFrame(); }
    void SceneUnloading(Scene& scene) override { _renderer->SceneUnloading(scene); }
    GlRenderer& Renderer() { return *_renderer; }

private:
    std::unique_ptr<GlRenderer> _renderer;
    bool& _drew;
    bool _warm = false;
};
}  // namespace

// Defined here because the header only declares SdlWindow and GlPixelCount, and unique_ptr needs
// the whole type to destroy them.
Graphics::Graphics() = default;
Graphics::~Graphics() = default;

bool Graphics::Open(const DisplayChoice& display, std::string* error) {
    SdlWindowOptions wo;
    wo.offscreen = display.offscreen;
    wo.width = display.width;
    wo.height = display.height;
    _window = SdlWindow::Open(wo, error);
    return _window != nullptr;
}

void Graphics::AddModules(Engine& engine, bool readWindowEvents) {
    auto renderer = std::make_unique<GlRenderer>();
    renderer->presentToWindow = !_window->Offscreen();
    // Taken before the move below, which gives the renderer to the engine. The pointer is good
    // only as long as the engine keeps that module.
    _renderer = renderer.get();
    if (drawWrittenFramesOnly) {
        engine.AddModule(
            std::make_unique<WrittenFramesRenderer>(std::move(renderer), _drewThisFrame));
        // -1 marks a frame that was not drawn, so the last drawn frame's count is not taken for
        // this one's. The function holds this object's address, so Graphics must outlive its use.
        engine.Stats().drawCallSource = [this] {
            return _drewThisFrame ? _renderer->DrawCallsLastFrame() : -1;
        };
    } else {
        engine.AddModule(std::move(renderer));
        engine.Stats().drawCallSource = [r = _renderer] { return r->DrawCallsLastFrame(); };
    }
    engine.Stats().passSource = [r = _renderer](std::array<double, RenderPasses::Count>& us) {
        us = r->PassTimesLastFrame();
    };
    engine.AddModule(std::make_unique<SdlWindowModule>(*_window, readWindowEvents));
    engine.AddModule(std::make_unique<ScreenshotKey>(
        engine, dataDir, [this](const std::string& file) { return Screenshot(file); }));
    AddOverlay(engine);
    if (_countSubject) {
        if (!_pixelCount) {
            _pixelCount = std::make_unique<GlPixelCount>();
            _pixelCount->subject = _countSubject;
        }
        GlPixelCount* count = _pixelCount.get();
        bool* counted = &_countedThisFrame;
        // The callback holds plain pointers to the counter and the flag, both owned by this
        // object, so Graphics must also outlive the renderer's drawing.
        _renderer->afterMainMeshes = [count, counted](const Camera& cam, const glm::mat4& viewProj,
                                                      unsigned framebuffer, Rect viewport,
                                                      GlMeshPass& meshes) {
            count->Count(cam, viewProj, framebuffer, viewport, meshes);
            *counted = true;
        };
    }
}

void Graphics::CountPixelsOf(std::function<SceneNode*()> subject) {
    _countSubject = std::move(subject);
}

bool Graphics::TakeCountedPixels(int& pixels, int& visible) {
    if (!_pixelCount || !_countedThisFrame) return false;
    // Each count is handed out once. Without the reset, a frame that is not drawn would report the
    // previous picture's pixels again.
    _countedThisFrame = false;
    return _pixelCount->Last(pixels, visible);
}

void Graphics::AddOverlay(Engine& engine) {
    // The overlay is a debugging aid: a run goes on without it rather than fail.
    try {
        _overlay = &engine.AddModule(std::make_unique<DebugOverlay>(_window->Handle()));
    } catch (const std::runtime_error& e) {
        // The overlay's constructor failed, so no module was added; the early return leaves
        // drawOnTop and the figures unset.
        Log::Warning(std::string(e.what()) + "; running without the debug overlay");
        return;
    }
    DebugOverlay* overlay = _overlay;
    GlRenderer* renderer = _renderer;
    _renderer->drawOnTop = [overlay] { overlay->Draw(); };
    // The engine's frame statistics: per-phase times of the last frame, allocations per
    // frame since the warm-up where the executable counts them.
    Engine* owner = &engine;
    engine.Stats().timePhases = true;
    overlay->figures = [renderer, owner](DebugOverlay::Figures& f) {
        f.drawCalls = renderer->DrawCallsLastFrame();
        const FrameStats& stats = owner->Stats();
        f.phaseMs.resize(FrameStats::Count);
        for (int p = 0; p < FrameStats::Count; ++p)
            f.phaseMs[size_t(p)] = {FrameStats::PhaseName(p),
                                    float(stats.phaseUs[size_t(p)] / 1000)};
        double allocations = stats.AllocationsPerFrame();
        // A negative figure means that allocations are not counted, and the field is then left
        // unset instead of showing a false number.
        if (allocations >= 0) f.allocations = allocations;
        f.quality = RenderQuality::Name(renderer->Quality());
    };
    NoteBusEvents(DebugGUI::Notes());
}

std::unique_ptr<InputSource> Graphics::PlayerInput() {
    // The overlay reads the same events from the input state's queue.
    return std::make_unique<SdlInputSource>(_window->Handle());
}

bool Graphics::Screenshot(const std::string& path) {
    // The frame written is drawn now, from the scene as the last frame left it.
    if (drawWrittenFramesOnly && _renderer) _renderer->Render();
    std::string error;
    // Without a renderer the second test is skipped and error stays empty, which is why the
    // message below has its own text for that case.
    if (!_renderer || !_renderer->WriteScreenshot(path, &error)) {
        std::fprintf(stderr, "tarvo: %s\n",
                     _renderer ? error.c_str() : "screenshot: no renderer was running");
        return false;
    }
    Log::Info("screenshot: " + path);
    return true;
}

bool Graphics::ScreenshotNow(const std::string& path) {
    // Draws in each kind of run, unlike Screenshot, which in an ordinary run writes the picture
    // already drawn.
    if (_renderer) _renderer->Render();
    std::string error;
    if (!_renderer || !_renderer->WriteScreenshot(path, &error)) {
        std::fprintf(stderr, "tarvo: %s\n",
                     _renderer ? error.c_str() : "screenshot: no renderer was running");
        return false;
    }
    return true;
}

float RealClock::Elapsed() {
    double now =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    // A negative _last means no earlier call. The difference is taken in double before narrowing:
    // at 100000 s a float moves in steps of about 0.008 s, half a frame at 60 a second.
    float dt = _last < 0 ? 0.0f : float(now - _last);
    _last = now;
    return dt;
}

std::unique_ptr<AudioBackend> SoundFor(const DisplayChoice& display) {
    // Null has two meanings for the caller, a run that wants no device and a device that failed to
    // open; only the second is logged.
    if (!display.realTime) return nullptr;
    std::string error;
    auto mixer = MixerAudioBackend::Open(&error);
    if (!mixer) Log::Warning("audio: no sound device (" + error + "); playing silently");
    return mixer;
}
