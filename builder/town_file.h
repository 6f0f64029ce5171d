// The kept town on disk: a first line "tarvo town 1" and the town's share code. Written to a
// temporary file beside it (beside the file a link points to, so the link stays a link),
// flushed to the disk and renamed over the old one, so the file holds either the old town or
// the new one whatever moment the program dies at.
#pragma once

#include <optional>
#include <string>

#include "builder/share_code.h"
#include "builder/town_data.h"

struct TownFileRead {
    // NotAFile: the path (or what its links lead to) is a folder, a device, a pipe: it is
    // neither read nor written nor moved, and the town cannot be kept there.
    enum class Status { Missing, Loaded, Damaged, NotAFile };
    Status status = Status::Missing;
    TownData town;      // when Loaded
    std::string error;  // when Damaged or NotAFile: "town: FILE: what was wrong"
};

// Nothing when `path` can keep a town (it is missing, or it is a regular file, through its
// links), else why not: "town: FILE: not a regular file ...".
std::optional<std::string> CheckTownPath(const std::string& path);
// Reads at most a bounded size; a file that is not a town of this build is Damaged.
TownFileRead ReadTownFile(const std::string& path);
// Writes atomically; false with `error` set when the disk refuses or the path is no
// regular file. `roadTiles` as for EncodeShareCode.
bool WriteTownFile(const std::string& path, const TownData& town, std::string* error,
                   const RoadTileNames* roadTiles = nullptr);
// Moves a damaged file (the file a link leads to, the link left in place) to the first free
// "FILE.damaged-N" beside it and returns that name; nothing, with `error` set, when it is no
// regular file or the rename fails (the file then stays where it was).
std::optional<std::string> MoveTownFileAside(const std::string& path, std::string* error);
