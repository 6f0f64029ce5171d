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
    // The town before the current one, which becomes current; nothing when there is none.
    std::optional<TownData> Undo();
    // The town undone last, which becomes current again.
    std::optional<TownData> Redo();
    size_t UndoCount() const { return _undo.size(); }
    size_t RedoCount() const { return _redo.size(); }

private:
    TownData _current;
    std::deque<std::string> _undo;   // oldest first
    std::vector<std::string> _redo;  // the next redo last
};
