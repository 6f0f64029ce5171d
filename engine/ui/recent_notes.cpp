// The ring of recent notifications.
#include "engine/ui/recent_notes.h"

void RecentNotes::Push(std::string_view kind, std::string_view text, uint64_t frame) {
    if (!_notes.empty() && _notes.back().kind == kind) {
        _notes.back().text.assign(text);
        ++_notes.back().count;
        _notes.back().frame = frame;
        return;
    }
    if (_capacity == 0) return;
    if (_notes.size() == _capacity) _notes.pop_front();
    _notes.push_back({std::string(kind), std::string(text), 1, frame});
}

namespace DebugGUI {
RecentNotes& Notes() {
    static RecentNotes notes;
    return notes;
}
}  // namespace DebugGUI
