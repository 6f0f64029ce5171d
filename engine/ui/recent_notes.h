// The last notifications of the game's bus as lines of text, for the debug overlay: the
// game side pushes (the engine does not know its bus), the overlay lists.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

class RecentNotes {
public:
    struct Note {
        std::string kind;    // what merges repeats: the notification's name
        std::string text;    // the newest line of that kind
        int count = 1;       // the same text pushed this many times in a row
        uint64_t frame = 0;  // frame of the last push
    };

    explicit RecentNotes(size_t capacity = 64) : _capacity(capacity) {}

    // Adds a line of a kind; a line of the same kind as the newest one replaces its text and
    // counts up instead of taking a new place, so a notification sent every frame (with a new
    // payload each time) does not push the others out. A repeat reuses the line's storage.
    void Push(std::string_view kind, std::string_view text, uint64_t frame);
    const std::deque<Note>& Notes() const { return _notes; }  // oldest first
    void Clear() { _notes.clear(); }

private:
    size_t _capacity;
    std::deque<Note> _notes;
};

namespace DebugGUI {
// The notes the overlay shows.
RecentNotes& Notes();
}  // namespace DebugGUI
