// What a run of the town builder sets up around the scene: the grid size asked for, the
// town file kept in the data directory, a share code to load and the printing of the saved
// town's code.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "engine/math/vec.h"

class Scene;

struct TownSessionOptions {
    std::string townFile;                   // empty: nothing is kept
    std::optional<int> gridSide;            // an N x N town instead of the scene's size
    std::optional<std::string> importCode;  // loaded after the first frame
    // A replay's start: the grid's size before the first frame and the town it began with
    // (a share code), loaded at start in place of the kept town.
    std::optional<std::pair<int, int>> startGrid;
    std::optional<std::string> startCode;
};

// Where a run of the builder began, as a recording keeps it.
struct TownStart {
    int width = 0, height = 0;  // the grid before the first frame
    std::string code;           // the town after it (the kept town, or the code loaded)
};

// The sides --grid accepts.
inline constexpr int MinGridSide = 10;
inline constexpr int MaxGridSide = 256;
// Nothing when `side` may be asked for, else the message to show.
std::optional<std::string> CheckGridSide(int side);

// The town file in `dataDir`: "town.tvt" for the scene's own grid, "town-N.tvt" for an
// N x N grid asked for, so that a trial on another size never overwrites the kept town.
std::string DefaultTownFile(const std::string& dataDir, std::optional<int> gridSide);

class TownSession {
public:
    // Before the first frame: sizes the grid and hands the keeper its file. False (with
    // `error`) when the scene has no town builder in it, the town file is no regular file,
    // or the starting town of a replay is refused.
    bool Prepare(Scene& scene, const TownSessionOptions& options, std::string* error);
    // After the first frame: loads the share code asked for. False with `error` when it is
    // refused; the town is then unchanged.
    bool AfterFirstFrame(Scene& scene, std::string* error);
    // The grid size seen by Prepare and, once the first frame ran, the town the run began
    // with.
    TownStart Start(Scene& scene) const;

private:
    TownSessionOptions _options;
    int _width = 0, _height = 0;
};

// --export-code: the share code of the town kept in `townFile`, or nothing with `error`
// (a missing file is the empty town of `side` cells a side).
std::optional<std::string> ExportTownCode(const std::string& townFile, int side,
                                          std::string* error);

// The screen centre (pixels) of the builder control a script names: a mode ("road",
// "house", "special", "bulldoze") or "undo", "redo", "copy", "paste", "paste-confirm";
// nothing when it is not on screen.
std::optional<Vec2> TownControlCentre(Scene& scene, const std::string& name);
