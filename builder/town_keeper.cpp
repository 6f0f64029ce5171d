// The kept town, its journal and its share codes.
#include "builder/town_keeper.h"

#include "builder/share_code.h"
#include "builder/town_file.h"
#include "engine/i18n/translations.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/os/clipboard.h"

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
            if (_pending) Apply(*_pending, "paste");
            ClosePastePanel();
        });
    if (pasteNoButton) pasteNoButton->onClick.AddListener([this] { ClosePastePanel(); });
    if (pastePanel) pastePanel->SetActive(false);
    LoadKeptTown();
    _journal.Reset(CaptureTown(*placementManager));
    _seenRevision = placementManager->revision;
    if (onChange) onChange("start");
}

void TownKeeper::Tell(const std::string& logText, const std::string& screenText, bool isError) {
    if (isError)
        Log::Error(logText);
    else
        Log::Info(logText);
    if (feedback) feedback->ShowMessage(screenText);
}

void TownKeeper::LoadKeptTown() {
    if (townFile.empty()) return;
    TownFileRead read = ReadTownFile(townFile);
    if (read.status == TownFileRead::Status::Missing) return;
    std::string error = read.error;
    if (read.status == TownFileRead::Status::Loaded) {
        const PlacementManager& placement = *placementManager;
        if (gridSizeFixed &&
            (read.town.width != placement.width || read.town.height != placement.height)) {
            _saving = false;
            std::string w = std::to_string(read.town.width), h = std::to_string(read.town.height);
            std::string gw = std::to_string(placement.width), gh = std::to_string(placement.height);
            Tell("town: " + townFile + ": a " + w + " x " + h + " town, not the " + gw + " x " + gh +
                     " grid asked for; an empty town starts and the file is left as it is",
                 Translations::Fill(Tr("The kept town is {0} x {1}, not {2} x {3}: an empty town "
                                       "starts and the file is left as it is"),
                                    {w, h, gw, gh}),
                 true);
            return;
        }
        if (placementManager->ReplaceTown(read.town, &error)) return;
        error = "town: " + townFile + ": " + error;
    }
    std::optional<std::string> aside = MoveTownFileAside(townFile);
    if (!aside) {
        // Nothing may be saved over a file that could not be moved: it would be lost.
        _saving = false;
        Tell(error + "; it could not be moved aside, so this town is not kept",
             Tr("The kept town cannot be read nor moved aside: this town will not be kept"), true);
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
    if (Input::GetKeyDown("ctrl+z") || (Shortcut("z") && !shift))
        Undo();
    else if (Input::GetKeyDown("ctrl+y") || Input::GetKeyDown("ctrl+shift+z") || Shortcut("y") ||
             (Shortcut("z") && shift))
        Redo();
}

void TownKeeper::LateUpdate() {
    // A step is committed when the town changed and no drawing is open: a released road,
    // a building placed, something bulldozed.
    PlacementManager& placement = *placementManager;
    if (placement.revision == _seenRevision || (roadManager && roadManager->placementMode)) return;
    _seenRevision = placement.revision;
    if (!_journal.Record(CaptureTown(placement))) return;
    Save();
    if (onChange) onChange("commit");
}

void TownKeeper::Apply(const TownData& town, const char* what) {
    if (roadManager) roadManager->CancelDrawing();
    std::string error;
    if (!placementManager->ReplaceTown(town, &error)) {
        Tell("town: " + error, Tr("This town cannot be loaded"), true);
        return;
    }
    _seenRevision = placementManager->revision;
    if (std::string_view(what) == "paste" || std::string_view(what) == "load")
        _journal.Record(town);
    Save();
    if (onChange) onChange(what);
}

bool TownKeeper::Undo() {
    if (roadManager) roadManager->CancelDrawing();
    // A drawing dropped just now may have left the town as it was; record nothing.
    _seenRevision = placementManager->revision;
    auto town = _journal.Undo();
    if (!town) {
        if (feedback) feedback->ShowMessage(Tr("Nothing to undo"));
        return false;
    }
    Apply(*town, "undo");
    return true;
}

bool TownKeeper::Redo() {
    if (roadManager) roadManager->CancelDrawing();
    _seenRevision = placementManager->revision;
    auto town = _journal.Redo();
    if (!town) {
        if (feedback) feedback->ShowMessage(Tr("Nothing to redo"));
        return false;
    }
    Apply(*town, "redo");
    return true;
}

void TownKeeper::Save() {
    if (!_saving || townFile.empty()) return;
    std::string error;
    auto tiles = RoadTiles();
    if (!WriteTownFile(townFile, _journal.Current(), &error, tiles ? &*tiles : nullptr))
        Tell(error, Tr("The town could not be saved"), true);
}

std::string TownKeeper::CopyCode() {
    auto tiles = RoadTiles();
    std::string code = EncodeShareCode(_journal.Current(), tiles ? &*tiles : nullptr);
    Clipboard::Current().SetText(code);
    std::string count = std::to_string(code.size());
    Log::Info("Code copied (" + count + " characters)");
    if (feedback)
        feedback->ShowMessage(Translations::Fill(Tr("Code copied ({0} characters)"), {count}));
    return code;
}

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
        town.reset();
    }
    if (!town) {
        Tell(error, shown, true);
        return;
    }
    _pending.emplace(std::move(*town));
    if (pastePanel)
        pastePanel->SetActive(true);
    else
        Apply(*_pending, "paste");
}

void TownKeeper::ClosePastePanel() {
    _pending.reset();
    if (pastePanel) pastePanel->SetActive(false);
}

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
    Apply(*town, "load");
    return true;
}

std::optional<RoadTileNames> TownKeeper::RoadTiles() const {
    const RoadFixer* fixer = roadManager ? roadManager->GetComponent<RoadFixer>() : nullptr;
    if (!fixer) return std::nullopt;
    return fixer->TileNames();
}
