// A town's own city: generated from the town file or its share code, kept in the data
// directory and generated again when the town changed since.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "builder/town_data.h"
#include "engine/io/read_file.h"

struct TownCity {
    std::filesystem::path sceneFile;  // the kept scene, ready for the game to load
    std::string code;                 // the share code of the town it was made from
};

// The scene text of `town` from the city scene at `cityScene` (the game's own
// delivery.json); empty with `error` set to the refusal ("town cannot be ridden: ...") or
// to what could not be read. A city larger than `maxBytes` (what the game loads of a
// scene) is refused too.
std::string GenerateCityScene(const TownData& town, const std::filesystem::path& cityScene,
                              std::string* error, size_t maxBytes = FileRead::SceneCap);

// Where the city of a town is kept: beside a town file that lies in the data directory
// ("town.tvt" -> "town.city.json"), else in "<data dir>/cities/", named by the code.
std::filesystem::path CitySceneFile(const std::filesystem::path& dataDir,
                                    const std::optional<std::filesystem::path>& townFile,
                                    const std::string& code);

// Reads the town (a file, else a share code), generates its city and keeps it, writing
// the file only when its bytes differ. Nothing with `error` when the town cannot be read
// or ridden, or the scene not written; no file is made then.
std::optional<TownCity> PrepareTownCity(const std::filesystem::path& dataDir,
                                        const std::optional<std::string>& townFile,
                                        const std::optional<std::string>& code,
                                        const std::filesystem::path& cityScene, std::string* error);
