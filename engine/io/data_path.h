// Where the game's own files are (scenes, templates, models, sprites, sounds, translations):
// found at run time, so a build tree, an installed game and an install tree moved elsewhere
// all run, and no source folder is compiled in.
#pragma once

#include <filesystem>
#include <string>

namespace DataPath {

// The file every data folder holds; a folder without it is not one.
inline constexpr const char* Marker = "delivery.json";

// The data folder: $TARVO_DATA_PATH when set, else `data/` beside the executable (the build
// tree lays one out), else `<prefix>/share/tarvo` for an executable in `<prefix>/bin`.
// Throws std::runtime_error naming every place looked in when none holds the data.
const std::filesystem::path& Root();

// `relative` under Root(); an absolute path is kept as it is.
std::filesystem::path Of(const std::filesystem::path& relative);

// The search itself: `environment` is TARVO_DATA_PATH's value (nullptr when unset) and
// `executableDir` the executable's folder. Empty when nothing fits, with the reason in `why`.
std::filesystem::path Locate(const char* environment, const std::filesystem::path& executableDir,
                             std::string* why);

// Uses `root` from now on (tests, and an Android build's asset root).
void SetRoot(std::filesystem::path root);

}  // namespace DataPath
