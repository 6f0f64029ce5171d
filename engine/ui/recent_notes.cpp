// The ring of recent notifications.
#include "engine/ui/recent_notes.h"

// Merges a note into the newest one of equal kind, otherwise appends it, dropping the oldest when
// full.
void RecentNotes::Push(std::string kind, std::string text, uint64_t frame) {
    if (!_notes.empty() && _notes.back().kind == kind) {
        _notes.back().text = std::move(text);
        ++_notes.back().count;
        _notes.back().frame = frame;
        return;
    }
    // Must precede the size check, which would otherwise pop an empty deque.
    if (_capacity == 0) return;
    if (_notes.size() == _capacity) _notes.pop_front();
    _notes.push_back({std::move(kind), std::move(text), 1, frame});
}

namespace DebugGUI {
RecentNotes& Notes() {
    static RecentNotes notes;
    return notes;
}
}  // namespace DebugGUI
