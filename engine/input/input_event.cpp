// Names of the input event kinds and their replay into the input state.
#include "engine/input/input_event.h"

#include <iterator>

#include "engine/input/input_state.h"

namespace {
struct KindName {
    InputEventKind kind;
    std::string_view name;
};
// Both lookups below search this one table, so a name written for a kind reads back as the same
// kind.
constexpr KindName Names[] = {
    {InputEventKind::PointerDown, "pointer-down"},
    {InputEventKind::PointerMove, "pointer-move"},
    {InputEventKind::PointerUp, "pointer-up"},
    {InputEventKind::KeyDown, "key-down"},
    {InputEventKind::KeyUp, "key-up"},
    {InputEventKind::ReleaseAll, "release-all"},
    {InputEventKind::ScreenSize, "screen-size"},
    {InputEventKind::Stick, "stick"},
    {InputEventKind::Quit, "quit"},
    {InputEventKind::Scroll, "scroll"},
};
}  // namespace

std::string_view InputEventKindName(InputEventKind kind) {
    for (const KindName& k : Names)
        if (k.kind == kind) return k.name;
    // This word is not in the table, so reading it back gives nullopt and no kind.
    return "unknown";
}

// The match is exact, including case; the caller must handle nullopt for a name the table lacks.
std::optional<InputEventKind> InputEventKindFromName(std::string_view name) {
    for (const KindName& k : Names)
        if (k.name == name) return k.kind;
    return std::nullopt;
}

// Uses the same public entry points as a live source, so replayed events also pass the state's tap
// and wait in its queue where live ones do.
void PostInputEvent(InputState& state, const InputEvent& e) {
    switch (e.kind) {
        case InputEventKind::PointerDown:
            state.PointerDown(e.position);
            break;
        case InputEventKind::PointerMove:
            state.PointerMove(e.position);
            break;
        case InputEventKind::PointerUp:
            state.PointerUp(e.position);
            break;
        case InputEventKind::KeyDown:
            state.KeyDown(e.key);
            break;
        case InputEventKind::KeyUp:
            state.KeyUp(e.key);
            break;
        case InputEventKind::ReleaseAll:
            // The state works out which keys to lift from those down at that moment; the event
            // itself names none.
            state.ReleaseAll();
            break;
        case InputEventKind::ScreenSize:
            state.SetScreenSize(e.position);
            break;
        case InputEventKind::Stick:
            // Position (0, 0) with hasValue true holds the stick centred; with hasValue false the
            // override is removed and the position ignored.
            state.SetStickOverride(e.hasValue ? std::optional<Vec2>(e.position) : std::nullopt);
            break;
        case InputEventKind::Quit:
            state.RequestQuit();
            break;
        case InputEventKind::Scroll:
            state.Scroll(e.position.x);
            break;
    }
}
