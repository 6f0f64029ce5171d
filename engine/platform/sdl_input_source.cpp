// SDL event translation into the input state.
#include "engine/platform/sdl_input_source.h"

#include <SDL.h>

#include <cctype>
#include <string>

#include "engine/input/input_state.h"
#include "engine/settings/settings_store.h"

// Translates SDL's event queue into calls on the input state. Poll first refreshes the picture's
// size and scale, then drains the queue through Handle, which turns mouse and finger positions
// into pixels counted from the bottom left. Fingers take two paths: each real press and lift is
// posted as a touch, while one finger at a time also drives the single pointer. Losing focus,
// minimising or going to the background ends that finger's hold on the pointer.
SdlInputSource::SdlInputSource(SDL_Window* window) : _window(window) {
    // Touches are read as touches; SDL must not also turn mice into touches.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // SDL counts these starts, so the destructor's matching quit does not stop events for others
    // that started them too.
    SDL_InitSubSystem(SDL_INIT_EVENTS);
}

SdlInputSource::~SdlInputSource() {
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

void SdlInputSource::RefreshSize(InputState& state) {
    // Without a window the state's own size is taken over and window units count as pixels.
    if (!_window) {
        _pixels = state.ScreenSize();
        _scale = 1;
        return;
    }
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(_window, &w, &h);
    SDL_GetWindowSizeInPixels(_window, &pw, &ph);
    // A window without pixels keeps the last good size and scale, so later conversions still have
    // something to work with.
    if (pw <= 0 || ph <= 0) return;
    _pixels = {float(pw), float(ph)};
    // Pixels per window unit, above 1 on high-density displays: a window 800 units wide with 1600
    // pixels gives 2. The width's ratio serves both axes.
    _scale = w > 0 ? float(pw) / float(w) : 1;
    state.SetScreenSize(_pixels);
}

// Scales first, then flips y: at scale 2 in a picture 1200 pixels high, the window point 100, 50
// becomes 200, 1100.
Vec2 SdlInputSource::FromWindow(int x, int y) const {
    return {float(x) * _scale, _pixels.y - float(y) * _scale};
}

Vec2 SdlInputSource::FromTouch(float x, float y) const {
    return {x * _pixels.x, (1 - y) * _pixels.y};
}

void SdlInputSource::Touch(InputEventKind kind, const SDL_Event& e, InputState& state) {
    InputEvent touch{kind, FromTouch(e.tfinger.x, e.tfinger.y)};
    // The finger's id goes along so that a lift can be matched with its press when several fingers
    // are down.
    touch.finger = int64_t(e.tfinger.fingerId);
    state.Post(std::move(touch));
}

void SdlInputSource::Poll(InputState& state) {
    RefreshSize(state);
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event, state);
}

void SdlInputSource::Handle(const SDL_Event& e, InputState& state) {
    switch (e.type) {
        case SDL_QUIT:
            state.RequestQuit();
            break;
        case SDL_WINDOWEVENT:
            // Refreshed at once, because events later in the same batch are converted with the new
            // size.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) RefreshSize(state);
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    state.Post({InputEventKind::FocusLost});
                    state.ReleaseAll();
                    // The held finger is forgotten, so its later motion and lift no longer reach
                    // the pointer; the next press takes the pointer over.
                    _fingerDown = false;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    state.Post({InputEventKind::FocusGained});
                    break;
                // A minimised desktop window is out of sight like a phone's
                // application in the background.
                case SDL_WINDOWEVENT_MINIMIZED:
                    state.Post({InputEventKind::Background});
                    state.ReleaseAll();
                    _fingerDown = false;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                    // SDL also sends this when a maximised window returns to its normal size, so
                    // only a window that was minimised reports coming back.
                    if (_minimised) state.Post({InputEventKind::Foreground});
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    state.RequestQuit();
                    break;
                default:
                    break;
            }
            // Changed after the switch, since the restored case has to see the flag as it was
            // before this event.
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) _minimised = true;
            if (e.window.event == SDL_WINDOWEVENT_RESTORED) _minimised = false;
            break;
        // A phone may end an app in the background without another word:
        // progress reaches the disk before it goes there.
        case SDL_APP_WILLENTERBACKGROUND:
            SettingsStore::FlushMain();
            state.Post({InputEventKind::Background});
            state.ReleaseAll();
            _fingerDown = false;
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            state.Post({InputEventKind::Foreground});
            break;
        case SDL_APP_TERMINATING:
            SettingsStore::FlushMain();
            state.RequestQuit();
            break;
        case SDL_MOUSEMOTION:
            // Motion that SDL makes from touches is left to the finger events, or the pointer
            // would move twice.
            if (e.motion.which != SDL_TOUCH_MOUSEID)
                state.PointerMove(FromWindow(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Mouse events SDL makes from touches are skipped: the finger events
            // below carry them.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            if (e.type == SDL_MOUSEBUTTONDOWN)
                state.PointerDown(FromWindow(e.button.x, e.button.y));
            else
                state.PointerUp(FromWindow(e.button.x, e.button.y));
            break;
        case SDL_FINGERDOWN:
            // Backs up the constructor's hint: a finger made from the mouse would press the
            // pointer a second time.
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            Touch(InputEventKind::TouchDown, e, state);
            // A further finger is posted as a touch above but does not take the pointer from the
            // one holding it.
            if (_fingerDown) break;
            _fingerDown = true;
            _finger = e.tfinger.fingerId;
            state.PointerDown(FromTouch(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_FINGERMOTION:
            if (_fingerDown && e.tfinger.fingerId == _finger)
                state.PointerMove(FromTouch(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_FINGERUP:
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            Touch(InputEventKind::TouchUp, e, state);
            // Lifting a finger that does not hold the pointer ends only its touch; the pointer
            // stays down.
            if (!_fingerDown || e.tfinger.fingerId != _finger) break;
            _fingerDown = false;
            state.PointerUp(FromTouch(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_MOUSEWHEEL:
            // A flipped wheel reports reversed signs, so negating them gives the same direction on
            // either setting.
            state.Scroll(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.preciseY
                                                                     : e.wheel.preciseY);
            break;
        case SDL_MULTIGESTURE:
            // Two fingers spreading zoom in: a spread of a tenth of the screen's diagonal
            // counts as one wheel step.
            if (e.mgesture.numFingers == 2) state.Scroll(e.mgesture.dDist * 10);
            break;
        case SDL_TEXTINPUT: {
            InputEvent text{InputEventKind::Text};
            text.key = e.text.text;
            state.Post(std::move(text));
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Key repeats are dropped, so a held key counts as one press.
            if (e.key.repeat) break;
            // Copied into a string, as SDL may reuse its buffer on the next call. The name comes
            // from the keycode, so it follows the keyboard layout; keys without a name are
            // skipped.
            std::string name = SDL_GetKeyName(e.key.keysym.sym);
            if (name.empty()) break;
            if (e.type == SDL_KEYDOWN)
                state.KeyDown(name);
            else
                state.KeyUp(name);
            break;
        }
        default:
            break;
    }
}
