// One change an input source reports to the input state, in the form recordings
// keep it: the state's entry points as values, so that posting the same events
// in the same frames gives the same input again.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/math/vec.h"

class InputState;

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
    Stick,       // position: the deflection; hasValue false lifts the stick
    Quit,        // the window was closed
    Scroll,      // position.x: wheel or pinch steps, positive zooms in
};

struct InputEvent {
    InputEvent(InputEventKind kind_ = InputEventKind::PointerMove, Vec2 position_ = {},
               bool hasValue_ = true, std::string key_ = {})
        : kind(kind_), position(position_), hasValue(hasValue_), key(std::move(key_)) {}

    InputEventKind kind;
    Vec2 position;
    bool hasValue = true;
    std::string key;

    bool operator==(const InputEvent&) const = default;
};

// The name a recording writes for the kind ("pointer-down", "key-up", ...).
std::string_view InputEventKindName(InputEventKind kind);
std::optional<InputEventKind> InputEventKindFromName(std::string_view name);

// Posts the event through the state's own entry point (the way its source did).
void PostInputEvent(InputState& state, const InputEvent& event);
