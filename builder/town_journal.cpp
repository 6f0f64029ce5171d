// Undo and redo of town steps.
#include "builder/town_journal.h"

void TownJournal::Reset(TownData town) {
    _current = std::move(town);
    _undo.clear();
    _redo.clear();
}

bool TownJournal::Record(TownData after) {
    if (after == _current) return false;
    _undo.push_back(std::move(_current));
    if (_undo.size() > Capacity) _undo.pop_front();
    _current = std::move(after);
    _redo.clear();
    return true;
}

std::optional<TownData> TownJournal::Undo() {
    if (_undo.empty()) return std::nullopt;
    _redo.push_back(std::move(_current));
    _current = std::move(_undo.back());
    _undo.pop_back();
    return _current;
}

std::optional<TownData> TownJournal::Redo() {
    if (_redo.empty()) return std::nullopt;
    _undo.push_back(std::move(_current));
    _current = std::move(_redo.back());
    _redo.pop_back();
    return _current;
}
