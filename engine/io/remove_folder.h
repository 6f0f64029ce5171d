// Recursive deletes, the only way the program removes folders: confined to the
// data directory, so a path derived from nothing (an empty data directory, a
// relative name) can never take a player's other files with it.
#pragma once

#include <filesystem>

// The data directory deletes are confined to. Empty at start and whenever the
// run has no usable data directory: every delete is then refused.
void SetDeleteRoot(const std::filesystem::path& dataDir);
const std::filesystem::path& DeleteRoot();

enum class FolderItself { Remove, Keep };

// Deletes everything inside `folder`, then `folder` itself unless told to keep
// it. Refused before anything is touched: an empty path, no delete root, a path
// with "..", a path that (links resolved) is not strictly inside the delete
// root, and a link anywhere on the path below the root. The walk inside never
// follows a link (engine/io/clear_folder.h). A missing `folder` is nothing to
// remove; kept, it is an error, as is a `folder` that is a file. Throws
// std::filesystem::filesystem_error naming the path and what was wrong.
void RemoveFolder(const std::filesystem::path& folder, FolderItself itself = FolderItself::Remove);
