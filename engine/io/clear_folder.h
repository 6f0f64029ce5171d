// Emptying a folder without ever reaching outside it: the walk underneath
// RemoveFolder (engine/io/remove_folder.h), which is what the program calls.
#pragma once

#include <filesystem>

// Deletes everything inside `folder`; `folder` itself stays. Symbolic links
// inside are removed as links (what they point to is untouched), sub-folders
// are entered only through their real entries, and read-only entries go too.
// A `folder` that is itself a symbolic link is refused. Throws
// std::filesystem::filesystem_error naming the path that failed; entries
// handled before the failure are gone.
void ClearFolder(const std::filesystem::path& folder);

// The same for a folder already open at `folderFd` (which stays open and
// unmoved); `folder` names it in messages.
void ClearOpenFolder(int folderFd, const std::filesystem::path& folder);
