// The undo journal of the town: the town after the last committed step, the towns before
// it (at most Capacity of them, the oldest dropped first) and the towns undone since. The
// kept towns are held as share codes, exact and small: a 256 x 256 town is a few kilobytes
// where its cells alone would take 256 KB.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "builder/town_data.h"

class TownJournal {
public:
    static constexpr size_t Capacity = 256;  // steps that can be undone

    // Starts over from `town`, with nothing to undo or redo.
    void Reset(TownData town);
    const TownData& Current() const { return _current; }
    // Records a step that led to `after`. A town equal to the current one is no step:
    // returns false and keeps the redo list.
    bool Record(TownData after);
    // Back: the town before the current one; Forward: the town undone last. It becomes
    // current and is returned; nothing when there is none, or when its kept code does not
    // read back (then `error` says why and the journal stays as it was).
    enum class Direction { Back, Forward };
    std::optional<TownData> Walk(Direction direction, std::string* error = nullptr);
    std::optional<TownData> Undo(std::string* error = nullptr) {
        return Walk(Direction::Back, error);
    }
    std::optional<TownData> Redo(std::string* error = nullptr) {
        return Walk(Direction::Forward, error);
    }
    size_t UndoCount() const { return _undo.size(); }
    size_t RedoCount() const { return _redo.size(); }

private:
    TownData _current;
    std::deque<std::string> _undo;   // oldest first
    std::vector<std::string> _redo;  // the next redo last
};
