// The one input event: what every source (the SDL events, an input script, a replay, the
// autopilot) reports, what the input state queues until the frame applies it, and what a
// recording keeps. Posting the same events in the same frames gives the same input again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/math/vec.h"

// Kept in recordings by name (see InputEventKindName); add new kinds at the end
// and give each a name there.
enum class InputEventKind {
    PointerDown,  // position: pixels, y up from the bottom left
    PointerMove,
    PointerUp,
    KeyDown,  // key: lower-case key name
    KeyUp,
    ReleaseAll,  // every key and the pointer lifted (the window lost focus)
    ScreenSize,  // position: the size in pixels
    // Written by older recordings only: the on-screen stick held at `position` (hasValue
    // false: lifted). A replay turns it into a finger on the stick; nothing posts it now.
    Stick,
    Quit,        // the window was closed
    Scroll,      // position.x: wheel or pinch steps, positive zooms in
    FocusLost,   // the window lost focus
    FocusGained,
    Background,  // the application went to the background (or the window was minimised)
    Foreground,
    // Only the debug overlay reads these; the game's state does not change with them, so
    // recordings leave them out.
    Text,       // key: typed characters, UTF-8
    TouchDown,  // finger: a touch screen's finger (every finger, the pointer's one too)
    TouchUp,
};

struct InputEvent {
    InputEvent(InputEventKind kind_ = InputEventKind::PointerMove, Vec2 position_ = {},
               bool hasValue_ = true, std::string key_ = {})
        : kind(kind_), position(position_), hasValue(hasValue_), key(std::move(key_)) {}

    InputEventKind kind;
    Vec2 position;
    bool hasValue = true;  // the older recordings' stick: false lifts it
    std::string key;       // key events: the key name; text: the characters
    int64_t finger = 0;    // touch events

    bool operator==(const InputEvent&) const = default;
};

inline bool IsPointerEvent(const InputEvent& e) {
    return e.kind == InputEventKind::PointerDown || e.kind == InputEventKind::PointerMove ||
           e.kind == InputEventKind::PointerUp;
}
inline bool IsKeyEvent(const InputEvent& e) {
    return e.kind == InputEventKind::KeyDown || e.kind == InputEventKind::KeyUp;
}

// The name a recording writes for the kind ("pointer-down", "key-up", ...).
std::string_view InputEventKindName(InputEventKind kind);
std::optional<InputEventKind> InputEventKindFromName(std::string_view name);
