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

std::optional<TownData> TownJournal::Undo() {
    if (_undo.empty()) return std::nullopt;
    // Decoding comes before any change, so a failure leaves both stacks and the current town
    // untouched.
    auto town = DecodeShareCode(_undo.back(), nullptr);
    if (!town) return std::nullopt;  // cannot happen: the code was written by this build
    _redo.push_back(EncodeShareCode(_current));
    _undo.pop_back();
    _current = std::move(*town);
    return _current;
}

std::optional<TownData> TownJournal::Redo() {
    if (_redo.empty()) return std::nullopt;
    auto town = DecodeShareCode(_redo.back(), nullptr);
    if (!town) return std::nullopt;
    // No trimming is needed: redo entries come only from undo entries, so both stacks together
    // stay within Capacity.
    _undo.push_back(EncodeShareCode(_current));
    _redo.pop_back();
    _current = std::move(*town);
    return _current;
}
