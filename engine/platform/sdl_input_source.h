// Input from SDL events: window size and close, focus, minimising and the
// application's background and foreground, the mouse's left button, the first
// finger of a touch screen as the same pointer, keys by name, the wheel, and for the
// debug overlay typed text and every finger.
#pragma once

#include <cstdint>

#include "engine/input/input_event.h"
#include "engine/input/input_source.h"
#include "engine/math/vec.h"

union SDL_Event;
struct SDL_Window;

class SdlInputSource final : public InputSource {
public:
    // `window` is the game window; without one, the screen size is whatever the
    // state holds and positions are taken as pixels.
    explicit SdlInputSource(SDL_Window* window = nullptr);
    ~SdlInputSource() override;
    SdlInputSource(const SdlInputSource&) = delete;

    // Drains SDL's event queue.
    void Poll(InputState& state) override;
    // Translates one event (Poll calls it for each).
    void Handle(const SDL_Event& event, InputState& state);

private:
    void RefreshSize(InputState& state);
    void Touch(InputEventKind kind, const SDL_Event& event, InputState& state);
    Vec2 FromWindow(int x, int y) const;     // window coordinates, y down
    Vec2 FromTouch(float x, float y) const;  // 0..1 of the window, y down

    SDL_Window* _window;
    Vec2 _pixels;      // screen size in pixels
    float _scale = 1;  // pixels per window coordinate (high-density screens)
    bool _fingerDown = false;
    bool _minimised = false;
    int64_t _finger = 0;  // the finger that drives the pointer
};
