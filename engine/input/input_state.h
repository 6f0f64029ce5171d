// One frame of input: the events sources reported, queued and turned into per-frame
// pointer and key transitions, smoothed axes, the screen size and the application's events.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input_event.h"
#include "engine/math/vec.h"

class InputState;

// Something drawn over the game that may want the pointer or the keys (the debug overlay).
// It sees every frame's events, as the game does, and is asked afterwards, as Dear ImGui's
// WantCaptureMouse is: what it wants never reaches the game that frame.
class InputCapture {
public:
    virtual ~InputCapture() = default;
    // This frame's new events, in order, before the state applies them.
    virtual void See(const std::vector<InputEvent>& fresh, const InputState& state) = 0;
    virtual bool WantsPointer() const = 0;   // pointer events and the wheel
    virtual bool WantsKeyboard() const = 0;  // key events
    // An event it keeps whatever it wants (its own toggle key).
    virtual bool Keeps(const InputEvent&) const { return false; }
};

class InputState {
public:
    // Axis response to the keys, in units per second (as desktop engines do).
    static constexpr float AxisSensitivity = 3;
    static constexpr float AxisGravity = 3;

    // Frame boundaries, run by the input module around the source's poll.
    void BeginFrame();
    // Applies the queued events and moves the axes by `dt` unscaled seconds.
    void EndFrame(float dt);

    // Every source reports here, in the order things happened. Each control changes
    // at most once a frame: a press and release that arrive together are seen
    // in two frames, so a quick tap still reads as down, then up.
    void Post(InputEvent event);
    // The same, spelled for the common events.
    void PointerDown(Vec2 position);
    void PointerMove(Vec2 position);
    void PointerUp(Vec2 position);
    void KeyDown(std::string_view name);  // names are case-insensitive ("left", "a", "space")
    void KeyUp(std::string_view name);
    // Lifts every key and the pointer (the window lost focus).
    void ReleaseAll();
    void SetScreenSize(Vec2 pixels);
    void RequestQuit();
    // Wheel steps (positive away from the user, "zoom in") or a pinch turned into steps;
    // read in the frame whose poll reported them.
    void Scroll(float steps);
    // The events the last capture took out of the game's queue (none once a frame begins
    // without one), in the order they came.
    const std::vector<InputEvent>& TakenByCapture() const { return _taken; }
    // Shows this frame's new events (not those held back from an earlier frame, which it saw
    // then) to `by`, then takes out of the queue what it wants; run between the source's poll
    // and EndFrame.
    void Capture(InputCapture& by);

    // Sees every event a source posts, before it is applied; returning false drops
    // it. Recordings and the attract mode listen here. Returns the tap it replaces,
    // which the new one should pass events on to.
    using Tap = std::function<bool(const InputEvent&)>;
    Tap SetTap(Tap tap);

    bool PointerPressed() const { return _pointerPressed; }  // went down this frame
    bool PointerHeld() const { return _pointerHeld; }  // down this frame, press frame included
    bool PointerReleased() const { return _pointerReleased; }  // went up this frame
    Vec2 PointerPosition() const { return _pointerPosition; }  // pixels, y up from the bottom left
    // Where this frame's press began, when the pointer moved on within the same
    // frame (then PointerPosition is where it moved to); nullopt otherwise.
    std::optional<Vec2> PointerPressPosition() const { return _pressPosition; }
    // This frame's application events (FocusLost, FocusGained, Background, Foreground), in
    // posting order: seen by the frame in whose input phase they were posted.
    const std::vector<InputEventKind>& AppEvents() const { return _appEvents; }
    bool HasAppEvent(InputEventKind event) const;
    bool Key(std::string_view name) const;
    bool KeyPressed(std::string_view name) const;
    // Whether any key went down this frame (most frames none does).
    bool AnyKeyPressed() const { return !_pressed.empty(); }
    bool KeyReleased(std::string_view name) const;
    // "Horizontal" and "Vertical" (arrows and WASD); an unknown name logs one error and reads 0.
    float Axis(std::string_view name) const;
    float AxisRaw(std::string_view name) const;
    Vec2 ScreenSize() const { return _screenSize; }
    bool QuitRequested() const { return _quit; }
    float ScrollDelta() const { return _scroll; }  // wheel steps this frame

private:
    using Kind = InputEventKind;
    using Event = InputEvent;
    struct AxisDef {
        const char* name;
        const char* negative[2];
        const char* positive[2];
        float value = 0;
    };

    bool Tapped(const InputEvent& e) const { return !_tap || _tap(e); }
    const AxisDef* FindAxis(std::string_view name) const;
    float RawOf(const AxisDef& axis) const;

    std::vector<Event> _queue;
    std::vector<Event> _later;  // the events a frame holds back, before they become the queue
    size_t _carried = 0;        // leading events of _queue held back from the last frame
    std::vector<Event> _fresh;  // Capture's scratch list, kept so a frame takes no heap
    std::vector<Event> _taken;  // what the last capture kept from the game
    bool _pointerHeld = false;
    bool _pointerPressed = false;
    bool _pointerReleased = false;
    Vec2 _pointerPosition;
    std::optional<Vec2> _pressPosition;
    std::vector<InputEventKind> _appEvents;
    std::set<std::string, std::less<>> _held, _pressed, _released;
    AxisDef _axes[2] = {{"Horizontal", {"left", "a"}, {"right", "d"}},
                        {"Vertical", {"down", "s"}, {"up", "w"}}};
    mutable std::set<std::string, std::less<>> _reportedAxes;
    Vec2 _screenSize{1280, 720};
    bool _quit = false;
    Tap _tap;
    float _scroll = 0;
};
