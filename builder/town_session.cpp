// Setting the town builder up for a run.
#include "builder/town_session.h"

#include <filesystem>
#include <fstream>

#include "builder/placement_manager.h"
#include "builder/share_code.h"
#include "builder/town_file.h"
#include "builder/town_keeper.h"
#include "builder/ui_controller.h"
#include "engine/scene/scene.h"
#include "engine/ui/rect_transform.h"

// Carries a run's options into the scene's placement manager and town keeper, and reads back what
// a recording or a script needs. Prepare must come before the first frame, because the keeper
// loads its town at start from the fields set there. AfterFirstFrame then loads an import code
// over that town, and Start reports where the run began. The free functions need no session: they
// check a grid side, name the town file, export a kept town's code and find a control on screen.
std::optional<std::string> CheckGridSide(int side) {
    if (side >= MinGridSide && side <= MaxGridSide) return std::nullopt;
    return "--grid " + std::to_string(side) + ": a town is " + std::to_string(MinGridSide) +
           " to " + std::to_string(MaxGridSide) + " cells a side";
}

// Any side asked for gets its own file, even one equal to the scene's own: 30 gives "town-30.tvt".
std::string DefaultTownFile(const std::string& dataDir, std::optional<int> gridSide) {
    std::string name = gridSide ? "town-" + std::to_string(*gridSide) + ".tvt" : "town.tvt";
    return (std::filesystem::path(dataDir) / name).string();
}

// The options take effect one by one, so after a false the grid may already be resized. `gridSide`
// is used as given; its range is CheckGridSide's to test.
bool TownSession::Prepare(Scene& scene, const TownSessionOptions& options, std::string* error) {
    _options = options;
    auto* placement = scene.FindComponent<PlacementManager>();
    auto* keeper = scene.FindComponent<TownKeeper>();
    if (!placement || !keeper) {
        if (error) *error = "the town scene has no placement manager or town keeper";
        return false;
    }
    if (options.gridSide) {
        placement->width = placement->height = *options.gridSide;
        keeper->gridSizeFixed = true;
    }
    // Applied after `gridSide`, so it wins: a side of 20 with a start grid of 30 x 15 gives 30 x
    // 15. Its limits are wider than those of --grid, down to a single cell.
    if (options.startGrid) {
        auto [w, h] = *options.startGrid;
        if (w < 1 || h < 1 || w > TownData::MaxSide || h > TownData::MaxSide) {
            if (error)
                *error = "the grid " + std::to_string(w) + " x " + std::to_string(h) +
                         " is outside 1 .. " + std::to_string(TownData::MaxSide);
            return false;
        }
        placement->width = w;
        placement->height = h;
    }
    if (options.startCode) {
        auto town = DecodeShareCode(*options.startCode, error);
        if (!town) return false;
        keeper->startTown = std::move(*town);
    }
    // Noted once both overrides are in, since loading a town may change the grid later.
    _width = placement->width;
    _height = placement->height;
    if (!options.townFile.empty())
        if (auto refusal = CheckTownPath(options.townFile)) {
            if (error) *error = *refusal;
            return false;
        }
    // Set last, so a refused path never reaches the keeper.
    keeper->townFile = options.townFile;
    return true;
}

// The size is Prepare's, but the code is read at the call: after further steps it is the changed
// town's.
TownStart TownSession::Start(Scene& scene) const {
    TownStart start{_width, _height, {}};
    if (auto* keeper = scene.FindComponent<TownKeeper>()) start.code = keeper->CurrentCode();
    return start;
}

bool TownSession::AfterFirstFrame(Scene& scene, std::string* error) {
    if (!_options.importCode) return true;
    auto* keeper = scene.FindComponent<TownKeeper>();
    return keeper && keeper->LoadCode(*_options.importCode, error);
}

std::optional<std::string> ExportTownCode(const std::string& townFile, int side,
                                          std::string* error) {
    TownFileRead read = ReadTownFile(townFile);
    if (read.status == TownFileRead::Status::Damaged ||
        read.status == TownFileRead::Status::NotAFile) {
        if (error) *error = read.error;
        return std::nullopt;
    }
    // `side` counts only here, when there is no file to read.
    TownData town =
        read.status == TownFileRead::Status::Loaded ? read.town : TownData::Empty(side, side);
    // The file's second line is the code, just checked by the read.
    std::ifstream in(townFile, std::ios::binary);
    std::string header, code;
    // The stored line is returned as it stands; if the file cannot be read again, the town already
    // in memory is encoded instead.
    if (read.status == TownFileRead::Status::Loaded && std::getline(in, header) &&
        std::getline(in, code))
        return code;
    return EncodeShareCode(town);
}

std::optional<Vec2> TownControlCentre(Scene& scene, const std::string& name) {
    Button* button = nullptr;
    if (auto* modes = scene.FindComponent<UIController>()) {
        if (name == "road") button = modes->placeRoadButton.Get();
        if (name == "house") button = modes->placeHouseButton.Get();
        if (name == "special") button = modes->placeSpecialButton.Get();
        if (name == "bulldoze") button = modes->bulldozeButton.Get();
    }
    if (auto* keeper = scene.FindComponent<TownKeeper>()) {
        if (name == "undo") button = keeper->undoButton.Get();
        if (name == "redo") button = keeper->redoButton.Get();
        if (name == "copy") button = keeper->copyButton.Get();
        if (name == "paste") button = keeper->pasteButton.Get();
        if (name == "paste-confirm") button = keeper->pasteYesButton.Get();
    }
    // An unknown name, an unset control and a button under a hidden parent all end here.
    if (!button || !button->Node().ActiveInHierarchy()) return std::nullopt;
    auto* rect = button->GetComponent<RectTransform>();
    if (!rect) return std::nullopt;
    return rect->ScreenCenter();
}
