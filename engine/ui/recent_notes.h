// The last notifications of the game's bus as lines of text, for the debug overlay: the
// game side pushes (the engine does not know its bus), the overlay lists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class RecentNotes {
public:
    struct Note {
        std::string kind;    // what merges repeats: the notification's name
        std::string text;    // the newest line of that kind
        int count = 1;       // the same text pushed this many times in a row
        uint64_t frame = 0;  // frame of the last push
    };

    explicit RecentNotes(size_t capacity = 64) : _ring(capacity) {}

    // Adds a line of a kind; a line of the same kind as the newest one replaces its text and
    // counts up instead of taking a new place, so a notification sent every frame (with a new
    // payload each time) does not push the others out. The notes live in a ring whose lines
    // keep their storage, so noting takes nothing from the heap once their text has fitted.
    void Push(std::string_view kind, std::string_view text, uint64_t frame);
    size_t Size() const { return _size; }
    bool Empty() const { return _size == 0; }
    const Note& At(size_t i) const { return _ring[(_start + i) % _ring.size()]; }  // 0: oldest
    const Note& Newest() const { return At(_size - 1); }
    void Clear() { _start = _size = 0; }

private:
    std::vector<Note> _ring;
    size_t _start = 0;  // the oldest note's place in the ring
    size_t _size = 0;
};

namespace DebugGUI {
// The notes the overlay shows.
RecentNotes& Notes();
}  // namespace DebugGUI
