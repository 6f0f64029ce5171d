// The ring of recent notifications.
#include "engine/ui/recent_notes.h"

// Push merges a line into the newest note when the kinds match; otherwise it fills the next slot,
// overwriting the oldest once the ring is full.
void RecentNotes::Push(std::string_view kind, std::string_view text, uint64_t frame) {
    if (_size > 0 && Newest().kind == kind) {
        Note& newest = _ring[(_start + _size - 1) % _ring.size()];
        newest.text.assign(text);
        ++newest.count;
        newest.frame = frame;
        return;
    }
    if (_ring.empty()) return;
    if (_size == _ring.size())
        _start = (_start + 1) % _ring.size();  // the oldest leaves; its place is reused
    else
        ++_size;
    // Capacity 3, full, _start just moved from 0 to 1: (1 + 3 - 1) % 3 = 0, the vacated slot.
    Note& note = _ring[(_start + _size - 1) % _ring.size()];
    note.kind.assign(kind);
    note.text.assign(text);
    note.count = 1;
    note.frame = frame;
}

namespace DebugGUI {
RecentNotes& Notes() {
    static RecentNotes notes;
    return notes;
}
}  // namespace DebugGUI
