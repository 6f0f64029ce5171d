// The kinds of change the town keeper tells its watcher of, with the names the step dumps
// write for them.
#pragma once

enum class TownChangeKind { Start, Commit, Undo, Redo, Load, Paste };

// A change of the town as the keeper tells it. It reads as its name where a text is wanted
// (a step dump line, a log), so a watcher that only writes names needs nothing more.
struct TownChange {
    TownChangeKind kind;

    constexpr const char* Name() const {
        switch (kind) {
            case TownChangeKind::Start: return "start";
            case TownChangeKind::Commit: return "commit";
            case TownChangeKind::Undo: return "undo";
            case TownChangeKind::Redo: return "redo";
            case TownChangeKind::Load: return "load";
            case TownChangeKind::Paste: return "paste";
        }
        return "?";
    }
    constexpr operator const char*() const { return Name(); }
};
