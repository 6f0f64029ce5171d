// The kept town, its journal and its share codes.
#include "builder/town_keeper.h"

#include <utility>

#include "builder/share_code.h"
#include "builder/town_file.h"
#include "engine/i18n/translations.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/os/clipboard.h"

// Keeps the placed town, the undo journal and the town file in step. Start chooses the first town
// and seeds the journal from what the placement manager then holds. From there on the managers'
// callbacks merely raise flags, and LateUpdate turns a commit into a journal step, a save and a
// change notice. Undo, redo, pasted and loaded towns go through Apply, which replaces the placed
// town. Saves and share codes are made from the journal's current town, so the journal must be up
// to date before Save runs.
void TownKeeper::Reflect(FieldVisitor& v) {
    v.Field("placementManager", placementManager);
    v.Field("roadManager", roadManager);
    v.Field("feedback", feedback);
    v.Field("undoButton", undoButton);
    v.Field("redoButton", redoButton);
    v.Field("copyButton", copyButton);
    v.Field("pasteButton", pasteButton);
    v.Field("pastePanel", pastePanel);
    v.Field("pasteYesButton", pasteYesButton);
    v.Field("pasteNoButton", pasteNoButton);
}

void TownKeeper::Start() {
    placementManager->EnsureGrid();
    if (undoButton) undoButton->onClick.AddListener([this] { Undo(); });
    if (redoButton) redoButton->onClick.AddListener([this] { Redo(); });
    if (copyButton) copyButton->onClick.AddListener([this] { CopyCode(); });
    if (pasteButton) pasteButton->onClick.AddListener([this] { PasteCode(); });
    if (pasteYesButton)
        pasteYesButton->onClick.AddListener([this] {
            // Apply reads the town in place, so the panel is closed afterwards: closing it empties
            // _pending.
            if (_pending) Apply(*_pending, TownChangeKind::Paste);
            ClosePastePanel();
        });
    if (pasteNoButton) pasteNoButton->onClick.AddListener([this] { ClosePastePanel(); });
    if (pastePanel) pastePanel->SetActive(false);
    if (startTown) {
        std::string error;
        // With a town given for the start, the kept file is not read, and with saving off later
        // changes are not written over it.
        _saving = false;
        if (!placementManager->ReplaceTown(*startTown, &error)) Tell("town: " + error, true);
    } else {
        LoadKeptTown();
    }
    // The journal starts from a capture of what was really placed, so it also fits when loading
    // failed and another town stands there.
    _journal.Reset(CaptureTown(*placementManager));
    // What the player commits (a released road, a building placed, something bulldozed)
    // and a drawing that ends are told here; the keeper's own replacing of the town is not.
    placementManager->onCommitted = [this] { _committedTold = true; };
    if (roadManager) roadManager->onDrawingEnded = [this] { _drawingEndedTold = true; };
    // The town at start is what the file holds (or what a missing file stands for).
    _savedNow = _saving && !townFile.empty();
    if (onChange) onChange({TownChangeKind::Start});
}

void TownKeeper::Tell(const std::string& logText, const std::string& screenText, bool isError) {
    if (isError)
        Log::Error(logText);
    else
        Log::Info(logText);
    if (feedback) feedback->ShowMessage(screenText);
}

// Each way out leaves the file in one of three states: loaded, left alone with saving switched
// off, or moved aside with saving unchanged, so that the next save can write a new file at the
// path.
void TownKeeper::LoadKeptTown() {
    if (townFile.empty()) return;
    TownFileRead read = ReadTownFile(townFile);
    if (read.status == TownFileRead::Status::Missing) return;
    std::string error = read.error;
    if (read.status == TownFileRead::Status::NotAFile) {
        // Not a file of ours: neither read, nor moved, nor written.
        _saving = false;
        _saveError = error;
        Tell(error + "; this town is not kept", true);
        return;
    }
    if (read.status == TownFileRead::Status::Loaded) {
        const PlacementManager& placement = *placementManager;
        // With a fixed grid of 20 x 20, a sound 30 x 30 file is not damaged, so it is not moved.
        // Saving goes off, or the first change would overwrite it.
        if (gridSizeFixed &&
            (read.town.width != placement.width || read.town.height != placement.height)) {
            _saving = false;
            _saveError = "town: " + townFile + ": a " + std::to_string(read.town.width) + " x " +
                         std::to_string(read.town.height) + " town, not the " +
                         std::to_string(placement.width) + " x " +
                         std::to_string(placement.height) + " grid asked for";
            Tell(_saveError + "; an empty town starts and the file is left as it is", true);
            return;
        }
        if (placementManager->ReplaceTown(read.town, &error)) return;
        // A town that was read but could not be placed is treated from here on like a damaged
        // file.
        error = "town: " + townFile + ": " + error;
    }
    std::string why;
    std::optional<std::string> aside = MoveTownFileAside(townFile, &why);
    if (!aside) {
        // Nothing may be saved over a file that could not be moved: it would be lost.
        _saving = false;
        _saveError = error + "; it could not be moved aside (" + why + ")";
        Tell(_saveError + ", so this town is not kept", true);
        return;
    }
    Tell(error + "; moved to " + *aside + ", an empty town starts",
         Translations::Fill(Tr("The kept town cannot be read: moved to {0}, an empty town starts"),
                            {*aside}),
         true);
}

bool TownKeeper::Shortcut(const char* key) const {
    bool ctrl = Input::GetKey("left ctrl") || Input::GetKey("right ctrl");
    return ctrl && Input::GetKeyDown(key);
}

void TownKeeper::Update() {
    bool shift = Input::GetKey("left shift") || Input::GetKey("right shift");
    // Ctrl with z means undo without shift and redo with it, so the shift test keeps a redo from
    // being taken as an undo. The else allows one step a frame at most.
    if (Input::GetKeyDown("ctrl+z") || (Shortcut("z") && !shift))
        Undo();
    else if (Input::GetKeyDown("ctrl+y") || Input::GetKeyDown("ctrl+shift+z") || Shortcut("y") ||
             (Shortcut("z") && shift))
        Redo();
}

void TownKeeper::OnDestroy() {
    // The callbacks capture this object, so managers that outlive it must not keep them.
    if (placementManager) placementManager->onCommitted = nullptr;
    if (roadManager) roadManager->onDrawingEnded = nullptr;
}

// Works on flags instead of inside the callbacks, so several commits told before it runs become
// one journal step and one save.
void TownKeeper::LateUpdate() {
    // While a drawing is open (its release may have landed on a button) only what is
    // committed counts, and is kept at once: the drawing's tiles are no part of the town yet.
    bool drawing = roadManager && roadManager->placementMode;
    bool committed = std::exchange(_committedTold, false);
    // While a drawing is open the test stops before the exchange, so the flag stays raised for a
    // later frame.
    bool ended = !drawing && std::exchange(_drawingEndedTold, false);
    if (!committed) {
        // A drawing ended with nothing to commit (its end could not be reached): no step.
        if (ended) RestoreCommitted();
        return;
    }
    PlacementManager& placement = *placementManager;
    // The journal's current town supplies the shapes of roads that the open drawing has turned.
    // Without it those temporary shapes would be recorded as part of the step.
    TownData now = CaptureTown(placement, drawing ? &_journal.Current() : nullptr);
    // A commit that leaves the town equal to the current one is neither saved nor announced.
    if (!_journal.Record(std::move(now))) return;
    Save();
    if (onChange) onChange({TownChangeKind::Commit});
}

void TownKeeper::RestoreCommitted() {
    // Comparing first spares replacing the whole town when the drawing left no trace.
    if (CaptureTown(*placementManager) == _journal.Current()) return;
    std::string error;
    if (!placementManager->ReplaceTown(_journal.Current(), &error)) Tell("town: " + error, true);
}

void TownKeeper::Apply(const TownData& town, TownChangeKind kind) {
    if (roadManager) roadManager->CancelDrawing();
    // Cleared after the drawing is cancelled, so that LateUpdate does not take anything told up to
    // here for a step of the player's.
    _committedTold = _drawingEndedTold = false;
    std::string error;
    if (!placementManager->ReplaceTown(town, &error)) {
        Tell("town: " + error, Tr("This town cannot be loaded"), true);
        return;
    }
    // For undo and redo, Walk has already made this town the current one. A pasted town equal to
    // the current one adds no step, yet it is still saved and announced.
    if (kind == TownChangeKind::Paste || kind == TownChangeKind::Load) _journal.Record(town);
    Save();
    if (onChange) onChange({kind});
}

bool TownKeeper::Walk(TownJournal::Direction direction) {
    bool back = direction == TownJournal::Direction::Back;
    // Read before CancelDrawing, which may change it; the answer is needed below when no step is
    // taken.
    bool drawing = roadManager && roadManager->placementMode;
    if (roadManager) roadManager->CancelDrawing();
    _committedTold = _drawingEndedTold = false;
    std::string error;
    if (auto town = _journal.Walk(direction, &error)) {
        Apply(*town, back ? TownChangeKind::Undo : TownChangeKind::Redo);
        return true;
    }
    // No step is taken, and the town is exactly what was committed.
    if (drawing) RestoreCommitted();
    // An empty error means the list for that direction had no step; otherwise the kept code did
    // not decode.
    if (!error.empty())
        Tell(error, true);
    else if (feedback)
        feedback->ShowMessage(back ? Tr("Nothing to undo") : Tr("Nothing to redo"));
    return false;
}

void TownKeeper::Save() {
    // Lowered first, so that every early return below leaves the town marked as unsaved.
    _savedNow = false;
    if (townFile.empty()) return;
    if (!_saving) {
        // The file could not be used at start: this change is not kept.
        _lost = true;
        return;
    }
    std::string error;
    auto tiles = RoadTiles();
    if (!WriteTownFile(townFile, _journal.Current(), &error, tiles ? &*tiles : nullptr)) {
        _lost = true;
        _saveError = error;
        Tell(error, Tr("The town could not be saved"), true);
        return;
    }
    _savedNow = true;
    // Each write holds the whole current town, so one success also makes up for changes that
    // earlier failed to reach the file.
    _lost = false;
}

// Encodes the journal's town, not the placed tiles, so a road still being drawn is not in the
// code.
std::string TownKeeper::CurrentCode() const {
    auto tiles = RoadTiles();
    return EncodeShareCode(_journal.Current(), tiles ? &*tiles : nullptr);
}

std::string TownKeeper::CopyCode() {
    std::string code = CurrentCode();
    Clipboard::Current().SetText(code);
    std::string count = std::to_string(code.size());
    Log::Info("Code copied (" + count + " characters)");
    if (feedback)
        feedback->ShowMessage(Translations::Fill(Tr("Code copied ({0} characters)"), {count}));
    return code;
}

// The log gets the technical error and the screen a translated text. The placed town is not
// touched until the code has decoded and its size fits.
void TownKeeper::PasteCode() {
    std::string error;
    auto town = DecodeShareCode(Clipboard::Current().GetText(), &error);
    std::string shown = Tr("This is not a town code");
    const PlacementManager& placement = *placementManager;
    if (town && (town->width != placement.width || town->height != placement.height)) {
        std::string w = std::to_string(town->width), h = std::to_string(town->height);
        std::string gw = std::to_string(placement.width), gh = std::to_string(placement.height);
        error = "share code: a " + w + " x " + h + " town does not fit this " + gw + " x " + gh +
                " grid";
        shown = Translations::Fill(Tr("This code is for a {0} x {1} town, not {2} x {3}"),
                                   {w, h, gw, gh});
        // Dropping the town sends a wrong size down the same path as a code that did not decode: a
        // 30 x 30 code on a 20 x 20 grid ends there.
        town.reset();
    }
    if (!town) {
        Tell(error, shown, true);
        return;
    }
    _pending.emplace(std::move(*town));
    // With a panel the town waits in _pending for the player's answer; without one it is applied
    // at once.
    if (pastePanel)
        pastePanel->SetActive(true);
    else
        Apply(*_pending, TownChangeKind::Paste);
}

void TownKeeper::ClosePastePanel() {
    _pending.reset();
    if (pastePanel) pastePanel->SetActive(false);
}

// Loads without asking and shows no message for a refused code: the reason goes to error, which
// may be null. A true result means the code was accepted and handed to Apply.
bool TownKeeper::LoadCode(const std::string& code, std::string* error) {
    auto town = DecodeShareCode(code, error);
    const PlacementManager& placement = *placementManager;
    if (town && (town->width != placement.width || town->height != placement.height)) {
        if (error)
            *error = "share code: a " + std::to_string(town->width) + " x " +
                     std::to_string(town->height) + " town does not fit this " +
                     std::to_string(placement.width) + " x " + std::to_string(placement.height) +
                     " grid";
        return false;
    }
    if (!town) return false;
    Apply(*town, TownChangeKind::Load);
    return true;
}

// Returned by value, so callers hold it in a local while the encoder uses a pointer to it. Without
// a road manager or a RoadFixer they pass null instead.
std::optional<RoadTileNames> TownKeeper::RoadTiles() const {
    const RoadFixer* fixer = roadManager ? roadManager->GetComponent<RoadFixer>() : nullptr;
    if (!fixer) return std::nullopt;
    return fixer->TileNames();
}

// Writes the current town even if nothing changed since the last save. False without a message
// means that saving is off or no file is set.
bool TownKeeper::SaveNow() {
    if (!_saving || townFile.empty()) return false;
    std::string error;
    auto tiles = RoadTiles();
    if (WriteTownFile(townFile, _journal.Current(), &error, tiles ? &*tiles : nullptr)) return true;
    Tell(error, true);
    return false;
}

// Gives the same text as CurrentCode, and unlike CopyCode leaves the clipboard and the screen
// alone.
std::string TownKeeper::Code() const {
    auto tiles = RoadTiles();
    return EncodeShareCode(_journal.Current(), tiles ? &*tiles : nullptr);
}
