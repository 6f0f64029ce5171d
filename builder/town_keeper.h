// Keeps the town: loads the town file at start (a damaged or foreign one is moved aside and
// an empty town starts), records every committed step in the undo journal and saves the
// town after it, undoes and redoes (buttons, Ctrl+Z, Ctrl+Y, Ctrl+Shift+Z), and copies and
// pastes share codes through the clipboard, asking before a paste replaces the town.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "builder/builder_feedback.h"
#include "builder/placement_manager.h"
#include "builder/road_manager.h"
#include "builder/share_code.h"
#include "builder/town_change.h"
#include "builder/town_journal.h"
#include "engine/scene/component.h"
#include "engine/ui/button.h"

class TownKeeper : public Component {
    TARVO_COMPONENT("TownKeeper")
public:
    Ref<PlacementManager> placementManager;
    Ref<RoadManager> roadManager;
    Ref<BuilderFeedback> feedback;  // optional: where messages show
    Ref<Button> undoButton;         // the controls are optional
    Ref<Button> redoButton;
    Ref<Button> copyButton;
    Ref<Button> pasteButton;
    Ref<SceneNode> pastePanel;  // the question shown before a paste; hidden otherwise
    Ref<Button> pasteYesButton;
    Ref<Button> pasteNoButton;

    // Set by the program before the first frame.
    std::string townFile;  // empty: nothing is loaded or saved
    // The town to start from instead of the kept one (a replay's starting town): loaded at
    // start as it is, no step and nothing saved.
    std::optional<TownData> startTown;
    // The grid size was asked for: a kept town of another size is not loaded and its file
    // is left untouched (nothing is saved over it).
    bool gridSizeFixed = false;
    // Told the town at start (Start) and after each change: Commit, Undo, Redo, Load (a
    // share code given to the program) or Paste.
    std::function<void(TownChange change)> onChange;

    void Reflect(FieldVisitor& v) override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

    // Both drop a drawing still open. With nothing to undo (or redo), or a step that does
    // not read back (reported as an error), the committed town stays exactly as it was.
    bool Undo() { return Walk(TownJournal::Direction::Back); }
    bool Redo() { return Walk(TownJournal::Direction::Forward); }
    // Whether the town as it is now is the one kept on disk (false without a town file).
    bool Saved() const { return _savedNow; }
    // A change of this run is not on disk: the last save failed, or the file cannot be
    // kept. `SaveError` says why.
    bool ProgressLost() const { return _lost; }
    const std::string& SaveError() const { return _saveError; }
    // Puts the town's share code on the clipboard and returns it.
    std::string CopyCode();
    // The share code of the town as last committed.
    std::string CurrentCode() const;
    // Reads the clipboard; a code that fits opens the question, else the refusal shows.
    void PasteCode();
    // Replaces the town by the one of `code` as one step. Refused (and nothing changes) when
    // the code is bad or of another grid size; `error` then says why.
    bool LoadCode(const std::string& code, std::string* error);
    const TownJournal& Journal() const { return _journal; }
    // Saves the town at once (a ride saves before it leaves the builder). False, with the
    // reason shown, when the disk refuses; also false, and nothing written, when this
    // town is not kept (no file, or the file holds a town of another size).
    bool SaveNow();
    // The town's share code, its roads named as compactly as the road tiles allow.
    std::string Code() const;

private:
    void LoadKeptTown();
    void Apply(const TownData& town, TownChangeKind kind);
    bool Walk(TownJournal::Direction direction);
    // The town goes back to exactly what was committed (a dropped drawing may have left a
    // road it had joined turned towards it).
    void RestoreCommitted();
    void Save();
    // The log gets the details; the player reads `screenText`, in their language.
    void Tell(const std::string& logText, const std::string& screenText, bool isError);
    // A notice the player reads as the log has it (file names and the like).
    void Tell(const std::string& text, bool isError) { Tell(text, text, isError); }
    void ClosePastePanel();
    bool Shortcut(const char* key) const;
    // The road tiles' names for compact codes, when the road drawing's fixer is there.
    std::optional<RoadTileNames> RoadTiles() const;

    TownJournal _journal;
    // Told by the placement manager and the road drawing during the frame; the step is
    // taken in LateUpdate, once the tiles are fixed.
    bool _committedTold = false;
    bool _drawingEndedTold = false;
    bool _saving = true;
    bool _savedNow = false;
    bool _lost = false;
    std::string _saveError;
    std::optional<TownData> _pending;  // the pasted town waiting for the answer
};
