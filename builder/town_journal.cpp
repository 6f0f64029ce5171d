// Undo and redo of town steps.
#include "builder/town_journal.h"

#include "builder/share_code.h"

// Keeps the town history as two stacks of share codes around one decoded current town. Record
// pushes the old current town and clears the redo stack; Undo and Redo each push it onto the
// opposite stack and take over the popped one.
void TownJournal::Reset(TownData town) {
    _current = std::move(town);
    _undo.clear();
    _redo.clear();
}

bool TownJournal::Record(TownData after) {
    if (after == _current) return false;
    _undo.push_back(EncodeShareCode(_current));
    if (_undo.size() > Capacity) _undo.pop_front();
    _current = std::move(after);
    _redo.clear();
    return true;
}

std::optional<TownData> TownJournal::Walk(Direction direction, std::string* error) {
    // Walking one way takes the town from that way's list and leaves the current one on
    // the other's. The undo list is a deque (its oldest are dropped), the redo list a vector.
    bool back = direction == Direction::Back;
    const std::string* code = back ? (_undo.empty() ? nullptr : &_undo.back())
                                   : (_redo.empty() ? nullptr : &_redo.back());
    if (!code) return std::nullopt;
    std::string why;
    auto town = DecodeShareCode(*code, &why);
    if (!town) {
        if (error) *error = "town journal: the step to " + std::string(back ? "undo" : "redo") +
                            " does not read back: " + why;
        return std::nullopt;
    }
    if (back) {
        _redo.push_back(EncodeShareCode(_current));
        _undo.pop_back();
    } else {
        _undo.push_back(EncodeShareCode(_current));
        _redo.pop_back();
    }
    _current = std::move(*town);
    return _current;
}
