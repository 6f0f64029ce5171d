// Where the program keeps its settings and log: the data directory.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The first of: `cliValue` (--data-dir), $TARVO_DATA_DIR, $XDG_DATA_HOME/tarvo,
// ~/.local/share/tarvo. Empty values count as unset, and so does a relative
// $XDG_DATA_HOME (the XDG rules ignore it). The folder is created with its
// parents. Throws SettingsError when it cannot be created or no home is known.
std::filesystem::path ResolveDataDir(const std::optional<std::string>& cliValue = std::nullopt);
