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

namespace {

constexpr float BodyFontPixels = 16;
// Button text is drawn from a large bake scaled down to the skin's size, so the size can
// follow the screen without baking the atlas again.
constexpr float ButtonFontPixels = 64;
constexpr const char* FontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr uint32_t TapMilliseconds = 500;  // longest three-finger tap

bool IsToggleKey(const QueuedInput& e) {
    return (e.kind == QueuedInput::Kind::KeyDown || e.kind == QueuedInput::Kind::KeyUp) &&
           e.key == DebugOverlay::ToggleKey;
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
    if (InputModule* input = InputModule::Current(); input && input->Interceptor() == this)
        input->SetInterceptor(nullptr);
    ImGui::SetCurrentContext(_context);
    if (_frameOpen) ImGui::EndFrame();
    _backend.reset();
    ImGui::DestroyContext(_context);
}

void DebugOverlay::AttachToInput() {
    if (InputModule* input = InputModule::Current(); input && input->Interceptor() != this)
        input->SetInterceptor(this);
}

void DebugOverlay::SetShown(bool shown) {
    _shown = shown;
    if (!shown) {
        _pointerHeld = _pressLatch = false;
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

void DebugOverlay::Intercept(std::vector<QueuedInput>& fresh, const InputState&) {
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

    // The toggle key belongs to the overlay, shown or not.
    bool toggle = _toggleRequested;
    _toggleRequested = false;
    for (const QueuedInput& e : fresh)
        if (IsToggleKey(e) && e.kind == QueuedInput::Kind::KeyDown) toggle = !toggle;
    std::erase_if(fresh, IsToggleKey);
    if (toggle) SetShown(!_shown);
    if (!_shown) return;

    Feed(fresh);
    BeginImGuiFrame();
    // ImGui decided from the windows of the last frame whether the pointer and the keys are
    // its own this frame (a press that began over a window stays its own until released).
    ImGuiIO& io = ImGui::GetIO();
    bool pointer = io.WantCaptureMouse, keys = io.WantCaptureKeyboard;
    std::erase_if(fresh, [&](const QueuedInput& e) { return e.IsPointer() ? pointer : keys; });
}

void DebugOverlay::Feed(const std::vector<QueuedInput>& fresh) {
    ImGui::SetCurrentContext(_context);
    ImGuiIO& io = ImGui::GetIO();
    auto toImGui = [&](Vec2 p) { return ImVec2(p.x, _screen.y - p.y); };
    // Keys pressed and released within one frame were held back to this one, as ImGui reads
    // key levels once a frame.
    for (int code : _keyUpsLater) io.KeysDown[code] = false;
    _keyUpsLater.clear();
    std::vector<int> downNow;
    for (const QueuedInput& e : fresh) {
        switch (e.kind) {
            case QueuedInput::Kind::PointerMove:
                io.MousePos = toImGui(e.position);
                break;
            case QueuedInput::Kind::PointerDown:
                io.MousePos = toImGui(e.position);
                _pointerHeld = _pressLatch = true;
                break;
            case QueuedInput::Kind::PointerUp:
                io.MousePos = toImGui(e.position);
                _pointerHeld = false;
                break;
            case QueuedInput::Kind::KeyDown:
            case QueuedInput::Kind::KeyUp: {
                int code = ScancodeOf(e.key);
                if (code == SDL_SCANCODE_UNKNOWN || code >= int(std::size(io.KeysDown))) break;
                bool down = e.kind == QueuedInput::Kind::KeyDown;
                if (!down && std::find(downNow.begin(), downNow.end(), code) != downNow.end()) {
                    _keyUpsLater.push_back(code);
                    break;
                }
                io.KeysDown[code] = down;
                if (down) downNow.push_back(code);
                break;
            }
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

void DebugOverlay::HandleSdlEvent(const SDL_Event& e) {
    Touch(e);
    if (!_shown || !_gl) return;
    // Typed text and the wheel are not in the input state; they reach ImGui from here.
    ImGui::SetCurrentContext(_context);
    ImGuiIO& io = ImGui::GetIO();
    if (e.type == SDL_TEXTINPUT) {
        io.AddInputCharactersUTF8(e.text.text);
    } else if (e.type == SDL_MOUSEWHEEL) {
        float sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        io.MouseWheel += sign * float(e.wheel.y);
        io.MouseWheelH += sign * float(e.wheel.x);
    }
}

void DebugOverlay::Touch(const SDL_Event& e) {
    if (e.type == SDL_FINGERDOWN) {
        if (_fingers.empty()) {
            _tapStart = e.tfinger.timestamp;
            _mostFingers = 0;
        }
        _fingers.insert(e.tfinger.fingerId);
        _mostFingers = std::max(_mostFingers, _fingers.size());
    } else if (e.type == SDL_FINGERUP) {
        _fingers.erase(e.tfinger.fingerId);
        if (_fingers.empty() && _mostFingers == 3 &&
            e.tfinger.timestamp - _tapStart <= TapMilliseconds)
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
