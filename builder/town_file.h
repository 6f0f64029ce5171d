// The kept town on disk: a first line "tarvo town 1" and the town's share code. Written to a
// temporary file beside it, flushed to the disk and renamed over the old one, so the file
// holds either the old town or the new one whatever moment the program dies at.
#pragma once

#include <optional>
#include <string>

#include "builder/share_code.h"
#include "builder/town_data.h"

struct TownFileRead {
    enum class Status { Missing, Loaded, Damaged };
    Status status = Status::Missing;
    TownData town;      // when Loaded
    std::string error;  // when Damaged: "town: FILE: what was wrong"
};

// Reads at most a bounded size; a file that is not a town of this build is Damaged.
TownFileRead ReadTownFile(const std::string& path);
// Writes atomically; false with `error` set when the disk refuses.
// `roadTiles` as for EncodeShareCode.
bool WriteTownFile(const std::string& path, const TownData& town, std::string* error,
                   const RoadTileNames* roadTiles = nullptr);
// Moves a damaged file to the first free "FILE.damaged-N" beside it and returns that
// name; nothing when the rename fails (the file then stays where it was).
std::optional<std::string> MoveTownFileAside(const std::string& path);
