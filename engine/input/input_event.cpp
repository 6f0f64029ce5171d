// Names of the input event kinds, as recordings write them.
#include "engine/input/input_event.h"

#include <iterator>

namespace {
// Translates event kinds to names and back through one table, so that writing and reading a
// recording cannot disagree. Both directions search it from the start.
struct KindName {
    InputEventKind kind;
    std::string_view name;
};
// The names are stored in recordings: after a rename, older files hold a name that no longer maps
// to a kind.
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
    {InputEventKind::FocusLost, "focus-lost"},
    {InputEventKind::FocusGained, "focus-gained"},
    {InputEventKind::Background, "background"},
    {InputEventKind::Foreground, "foreground"},
    {InputEventKind::Text, "text"},
    {InputEventKind::TouchDown, "touch-down"},
    {InputEventKind::TouchUp, "touch-up"},
};
}  // namespace

std::string_view InputEventKindName(InputEventKind kind) {
    for (const KindName& k : Names)
        if (k.kind == kind) return k.name;
    // A kind without a row gets this name, which does not translate back.
    return "unknown";
}

std::optional<InputEventKind> InputEventKindFromName(std::string_view name) {
    for (const KindName& k : Names)
        if (k.name == name) return k.kind;
    // Leaves it to the caller to deal with a name it does not know.
    return std::nullopt;
}
