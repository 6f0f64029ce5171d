// The debug overlay's life, input and drawing; its panels are in debug_overlay_panels.cpp.
#include "engine/platform/debug_overlay.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "engine/input/input_module.h"
#include "engine/io/asset_reader.h"
#include "engine/log/log.h"
#include "engine/platform/overlay_gl_backend.h"
#include "engine/render/screen.h"
#include "engine/time/frame_clock.h"

namespace {

constexpr float BodyFontPixels = 16;
// Button text is drawn from a large bake scaled down to the skin's size, so the size can
// follow the screen without baking the atlas again.
constexpr float ButtonFontPixels = 64;
constexpr const char* FontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr double TapSeconds = 0.5;  // longest three-finger tap

bool IsToggleKey(const InputEvent& e) {
    return IsKeyEvent(e) && e.key == DebugOverlay::ToggleKey;
}

// The SDL scancode of a key name ("a", "left", "backspace"), which is how the SDL backend
// maps ImGui's keys; SDL_SCANCODE_UNKNOWN for names it does not know.
SDL_Scancode ScancodeOf(const std::string& name) {
    SDL_Scancode s = SDL_GetScancodeFromName(name.c_str());
    if (s == SDL_SCANCODE_UNKNOWN) s = SDL_GetScancodeFromKey(SDL_GetKeyFromName(name.c_str()));
    return s;
}

void MapKeys(ImGuiIO& io) {
    const std::pair<ImGuiKey, SDL_Scancode> keys[] = {
        {ImGuiKey_Tab, SDL_SCANCODE_TAB},
        {ImGuiKey_LeftArrow, SDL_SCANCODE_LEFT},
        {ImGuiKey_RightArrow, SDL_SCANCODE_RIGHT},
        {ImGuiKey_UpArrow, SDL_SCANCODE_UP},
        {ImGuiKey_DownArrow, SDL_SCANCODE_DOWN},
        {ImGuiKey_PageUp, SDL_SCANCODE_PAGEUP},
        {ImGuiKey_PageDown, SDL_SCANCODE_PAGEDOWN},
        {ImGuiKey_Home, SDL_SCANCODE_HOME},
        {ImGuiKey_End, SDL_SCANCODE_END},
        {ImGuiKey_Insert, SDL_SCANCODE_INSERT},
        {ImGuiKey_Delete, SDL_SCANCODE_DELETE},
        {ImGuiKey_Backspace, SDL_SCANCODE_BACKSPACE},
        {ImGuiKey_Space, SDL_SCANCODE_SPACE},
        {ImGuiKey_Enter, SDL_SCANCODE_RETURN},
        {ImGuiKey_Escape, SDL_SCANCODE_ESCAPE},
        {ImGuiKey_KeyPadEnter, SDL_SCANCODE_KP_ENTER},
        {ImGuiKey_A, SDL_SCANCODE_A},
        {ImGuiKey_C, SDL_SCANCODE_C},
        {ImGuiKey_V, SDL_SCANCODE_V},
        {ImGuiKey_X, SDL_SCANCODE_X},
        {ImGuiKey_Y, SDL_SCANCODE_Y},
        {ImGuiKey_Z, SDL_SCANCODE_Z},
    };
    for (auto [key, code] : keys) io.KeyMap[key] = code;
}

ImFont* AddFont(ImGuiIO& io, float pixels) {
    // Read like every other file of the game; the atlas owns (and frees) its copy.
    std::string bytes;
    if (Assets::Read(FontFile, Assets::FontCap, bytes) && !bytes.empty()) {
        void* data = ImGui::MemAlloc(bytes.size());
        std::memcpy(data, bytes.data(), bytes.size());
        if (ImFont* f = io.Fonts->AddFontFromMemoryTTF(data, int(bytes.size()), pixels)) return f;
    }
    ImFontConfig config;
    config.SizePixels = pixels;
    return io.Fonts->AddFontDefault(&config);
}

// Copy and paste in the overlay's fields go through the desktop's clipboard.
void UseSystemClipboard(ImGuiIO& io) {
    io.SetClipboardTextFn = [](void*, const char* text) { SDL_SetClipboardText(text); };
    io.GetClipboardTextFn = [](void*) -> const char* {
        // SDL hands out a copy that the caller frees; ImGui reads it before asking again.
        static char* last = nullptr;
        SDL_free(last);
        last = SDL_GetClipboardText();
        return last;
    };
}

}  // namespace

DebugOverlay::DebugOverlay(SDL_Window* window) : _window(window) {
    IMGUI_CHECKVERSION();
    ImGuiContext* previous = ImGui::GetCurrentContext();
    _context = ImGui::CreateContext();
    ImGui::SetCurrentContext(_context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // window places are not kept between runs
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    _bodyFont = AddFont(io, BodyFontPixels);
    _buttonFont = AddFont(io, ButtonFontPixels);
    if (_window) {
        try {
            _backend = std::make_unique<OverlayGlBackend>();
        } catch (const std::exception& e) {
            ImGui::DestroyContext(_context);
            ImGui::SetCurrentContext(previous);
            throw std::runtime_error(std::string("debug overlay: ") + e.what());
        }
        _gl = true;
        UseSystemClipboard(io);
    } else {
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);  // undrawn frames still need the atlas
    }
    // Input reaches ImGui from the input state's events, whichever source made them.
    MapKeys(io);
    AttachToInput();
}

DebugOverlay::~DebugOverlay() {
    if (InputModule* input = InputModule::Current(); input && input->Capture() == this)
        input->SetCapture(nullptr);
    ImGui::SetCurrentContext(_context);
    if (_frameOpen) ImGui::EndFrame();
    _backend.reset();
    ImGui::DestroyContext(_context);
}

void DebugOverlay::AttachToInput() {
    if (InputModule* input = InputModule::Current(); input && input->Capture() != this)
        input->SetCapture(this);
}

void DebugOverlay::SetShown(bool shown) {
    _shown = shown;
    if (!shown) {
        _pointerHeld = _pressLatch = false;
        _wantsPointer = _wantsKeyboard = false;
        ImGui::SetCurrentContext(_context);
        ImGuiIO& io = ImGui::GetIO();
        std::fill(std::begin(io.KeysDown), std::end(io.KeysDown), false);
        std::fill(std::begin(io.MouseDown), std::end(io.MouseDown), false);
        _keyUpsLater.clear();
    }
}

void DebugOverlay::BeginFrame() {
    // The input module may come after the overlay; asking each frame finds it either way.
    AttachToInput();
}

bool DebugOverlay::Keeps(const InputEvent& e) const {
    return IsToggleKey(e);
}

void DebugOverlay::See(const std::vector<InputEvent>& fresh, const InputState&) {
    // Pointer positions are in the picture's pixels, the size the renderer draws.
    _screen = Screen::Size();
    auto now = std::chrono::steady_clock::now();
    if (_hasLastFrame) {
        _frameMs[_frameIndex] = std::chrono::duration<float, std::milli>(now - _lastFrame).count();
        _frameIndex = (_frameIndex + 1) % _frameMs.size();
        _frameSamples = std::min(_frameSamples + 1, _frameMs.size());
    }
    _lastFrame = now;
    _hasLastFrame = true;

    // The toggle key and the three-finger tap belong to the overlay, shown or not.
    bool toggle = false;
    for (const InputEvent& e : fresh) {
        if (e.kind == InputEventKind::TouchDown || e.kind == InputEventKind::TouchUp) Touch(e);
        if (IsToggleKey(e) && e.kind == InputEventKind::KeyDown) toggle = !toggle;
    }
    toggle = toggle != _toggleRequested;
    _toggleRequested = false;
    if (toggle) SetShown(!_shown);
    if (!_shown) return;

    Feed(fresh);
    BeginImGuiFrame();
    ImGuiIO& io = ImGui::GetIO();
    _wantsPointer = io.WantCaptureMouse;
    _wantsKeyboard = io.WantCaptureKeyboard;
}

void DebugOverlay::Feed(const std::vector<InputEvent>& fresh) {
    ImGui::SetCurrentContext(_context);
    ImGuiIO& io = ImGui::GetIO();
    auto toImGui = [&](Vec2 p) { return ImVec2(p.x, _screen.y - p.y); };
    // Keys pressed and released within one frame were held back to this one, as ImGui reads
    // key levels once a frame.
    for (int code : _keyUpsLater) io.KeysDown[code] = false;
    _keyUpsLater.clear();
    std::vector<int> downNow;
    for (const InputEvent& e : fresh) {
        switch (e.kind) {
            case InputEventKind::PointerMove:
                io.MousePos = toImGui(e.position);
                break;
            case InputEventKind::PointerDown:
                io.MousePos = toImGui(e.position);
                _pointerHeld = _pressLatch = true;
                break;
            case InputEventKind::PointerUp:
                io.MousePos = toImGui(e.position);
                _pointerHeld = false;
                break;
            case InputEventKind::KeyDown:
            case InputEventKind::KeyUp: {
                int code = ScancodeOf(e.key);
                if (code == SDL_SCANCODE_UNKNOWN || code >= int(std::size(io.KeysDown))) break;
                bool down = e.kind == InputEventKind::KeyDown;
                if (!down && std::find(downNow.begin(), downNow.end(), code) != downNow.end()) {
                    _keyUpsLater.push_back(code);
                    break;
                }
                io.KeysDown[code] = down;
                if (down) downNow.push_back(code);
                break;
            }
            case InputEventKind::Scroll:
                io.MouseWheel += e.position.x;
                break;
            case InputEventKind::Text:
                io.AddInputCharactersUTF8(e.key.c_str());
                break;
            default:
                break;
        }
    }
    // A press and release in one frame still reads as a click: down now, up the next frame.
    io.MouseDown[0] = _pointerHeld || _pressLatch;
    _pressLatch = false;
    io.KeyShift = io.KeysDown[SDL_SCANCODE_LSHIFT] || io.KeysDown[SDL_SCANCODE_RSHIFT];
    io.KeyCtrl = io.KeysDown[SDL_SCANCODE_LCTRL] || io.KeysDown[SDL_SCANCODE_RCTRL];
    io.KeyAlt = io.KeysDown[SDL_SCANCODE_LALT] || io.KeysDown[SDL_SCANCODE_RALT];
    io.KeySuper = io.KeysDown[SDL_SCANCODE_LGUI] || io.KeysDown[SDL_SCANCODE_RGUI];
}

void DebugOverlay::BeginImGuiFrame() {
    ImGui::SetCurrentContext(_context);
    if (_frameOpen) ImGui::EndFrame();
    ImGuiIO& io = ImGui::GetIO();
    _screen = Screen::Size();
    io.DisplaySize = ImVec2(std::max(_screen.x, 1.0f), std::max(_screen.y, 1.0f));
    io.DisplayFramebufferScale = ImVec2(1, 1);  // the input state speaks pixels already
    float last = _frameSamples ? _frameMs[(_frameIndex + _frameMs.size() - 1) % _frameMs.size()]
                               : 1000.0f / 60;
    io.DeltaTime = std::clamp(last / 1000.0f, 1e-4f, 1.0f / 3);
    ImGui::NewFrame();
    _frameOpen = true;
}

// Timed on the frame clock's unscaled seconds, which tests step and a window runs in real time.
void DebugOverlay::Touch(const InputEvent& e) {
    double now = Time::UnscaledTime();
    if (e.kind == InputEventKind::TouchDown) {
        if (_fingers.empty()) {
            _tapStart = now;
            _mostFingers = 0;
        }
        _fingers.insert(e.finger);
        _mostFingers = std::max(_mostFingers, _fingers.size());
    } else {
        _fingers.erase(e.finger);
        if (_fingers.empty() && _mostFingers == 3 && now - _tapStart <= TapSeconds)
            _toggleRequested = !_toggleRequested;
    }
}

void DebugOverlay::Draw() {
    if (!_shown) return;
    ImGui::SetCurrentContext(_context);
    if (!_frameOpen) BeginImGuiFrame();  // no input module fed this frame
    BuildPanels();
    ImGui::Render();
    _frameOpen = false;
    if (_backend) _backend->Render(ImGui::GetDrawData());
}

void DebugOverlay::Render() {
    // With a window the renderer draws the overlay into its picture; without, it is built here.
    if (!_gl) Draw();
}

void DebugOverlay::EndOfFrame() {
    // A frame that began but was not drawn (no renderer) is closed.
    if (_frameOpen) {
        ImGui::SetCurrentContext(_context);
        ImGui::EndFrame();
        _frameOpen = false;
    }
}

std::optional<Rect> DebugOverlay::WindowRect(const std::string& title) const {
    if (!_shown) return std::nullopt;
    for (ImGuiWindow* w : _context->Windows)
        if (w->WasActive && !w->Hidden && title == w->Name)
            return Rect{w->Pos.x, _screen.y - w->Pos.y - w->Size.y, w->Size.x, w->Size.y};
    return std::nullopt;
}
