// The immediate-mode debug overlay (Dear ImGui on the window's GL ES 3 context). F1 or a
// three-finger tap shows and hides it. Its panels: the frame's figures with a graph, the scene
// tree with every component's declared fields (editable live), the clock (time scale, pause,
// one-frame step), the game's recent notifications, the settings store, and the colliders as
// wireframes over the scene. It reads the input state's events like the game, and the input
// module asks it (as an InputCapture) whether it wants the pointer or the keys: what it wants
// never reaches the game. Only runs that draw have one; the game does not know it.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/engine.h"
#include "engine/input/input_state.h"
#include "engine/math/rect.h"
#include "engine/platform/overlay_gl_backend.h"

struct SDL_Window;
struct ImFont;
struct ImGuiContext;

class DebugOverlay final : public EngineModule, public InputCapture {
public:
    // Figures the app measures elsewhere (the engine's phase timing, the renderer, an
    // allocation counter); an empty one is shown as not measured.
    struct Figures {
        std::vector<std::pair<std::string, float>> phaseMs;  // per frame phase, milliseconds
        std::optional<int> drawCalls;                        // draw calls of this frame's picture
        std::optional<double> allocations;                   // heap allocations per frame
        const char* quality = nullptr;                       // the picture's quality level
    };

    // With `window` (its GL context current) the overlay draws through the GL ES 3 backend;
    // without, it runs its frames undrawn (tests). Throws std::runtime_error when the GL
    // backend cannot start.
    explicit DebugOverlay(SDL_Window* window = nullptr);
    ~DebugOverlay() override;
    DebugOverlay(const DebugOverlay&) = delete;

    std::function<void(Figures&)> figures;
    bool showColliders = true;

    bool Shown() const { return _shown; }
    void SetShown(bool shown);
    // Builds the panels and draws them into the bound framebuffer; the renderer calls it after
    // the UI canvases. Without a window the overlay's own render hook builds them undrawn.
    void Draw();
    // The panel of that title as last drawn (pixels, y up from the bottom left); nullopt when
    // it is not on screen.
    std::optional<Rect> WindowRect(const std::string& title) const;

    void BeginFrame() override;
    void Render() override;
    void EndOfFrame() override;
    // Feeds this frame's events to ImGui and begins its frame; a three-finger tap or the toggle
    // key shows and hides the overlay.
    void See(const std::vector<InputEvent>& fresh, const InputState& state) override;
    // What ImGui decided from the windows of the last frame (a press that began over a window
    // stays its own until released); nothing while hidden.
    bool WantsPointer() const override { return _wantsPointer; }
    bool WantsKeyboard() const override { return _wantsKeyboard; }
    bool Keeps(const InputEvent& e) const override;  // the toggle key, shown or not

    static constexpr const char* ToggleKey = "f1";

private:
    void AttachToInput();
    void Feed(const std::vector<InputEvent>& fresh);
    void Touch(const InputEvent& e);
    void BeginImGuiFrame();
    void BuildPanels();
    void FramePanel();
    void TimePanel();
    void NotesPanel();
    void SettingsPanel();
    void ScenePanel();
    void DrawColliders();
    bool SkinButton(const char* label);

    ImGuiContext* _context = nullptr;
    SDL_Window* _window = nullptr;
    bool _gl = false;
    std::unique_ptr<OverlayGlBackend> _backend;  // with a window only
    ImFont* _bodyFont = nullptr;
    ImFont* _buttonFont = nullptr;
    bool _shown = false;
    bool _toggleRequested = false;
    bool _frameOpen = false;
    bool _pressLatch = false;  // a press this frame, kept down for ImGui even if released at once
    bool _pointerHeld = false;
    bool _wantsPointer = false, _wantsKeyboard = false;
    std::vector<int> _keyUpsLater;  // scancodes released in the frame they went down
    Vec2 _screen{1280, 720};
    std::chrono::steady_clock::time_point _lastFrame{};
    bool _hasLastFrame = false;
    std::array<float, 120> _frameMs{};  // wall time between frames, newest at _frameIndex - 1
    size_t _frameIndex = 0;
    size_t _frameSamples = 0;
    std::vector<std::function<void()>> _deferred;  // scene changes made after the tree walk
    // Three-finger tap.
    std::set<int64_t> _fingers;
    size_t _mostFingers = 0;
    double _tapStart = 0;  // unscaled seconds
};
