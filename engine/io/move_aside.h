// Keeping a damaged file for the player instead of deleting it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Renames `path` to the first free "<path>.damaged-<n>" (n from 1) and returns
// the new name. Only a regular file is moved; anything else (a missing path, a
// folder, a device, a pipe, a link) is left in place and nullopt returned with
// the reason in `error`. `companions` are suffixes of files that belong to the
// main one (a database's "-wal" and "-journal"): each that exists is renamed
// to the same n with its suffix, so the set stays together.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path,
                                               std::string* error = nullptr,
                                               const std::vector<std::string>& companions = {});
