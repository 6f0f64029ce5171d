// Writing a file so that a crash leaves either the old or the new content:
// a temporary file beside the real target, fsync, rename, fsync of the folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace AtomicWrite {

// Follows symbolic links from `path` to the file they finally name (a link to a
// link is followed too, at most 32 steps); a path that is no link comes back
// as it is. A dangling link yields the path it points to, so a first save
// creates the linked file rather than replacing the link.
std::filesystem::path ResolveTarget(const std::filesystem::path& path);

// Replaces the file at `path` with `content`. Links are resolved first and the
// temporary file ("<target>.tmp") lives beside the target, so the link stays a
// link. An existing target that is not a regular file (a folder, a device, a
// pipe) is refused untouched. Missing parent folders are created. On failure
// returns false and, when `error` is given, sets it to
// "<path>: <what failed> (<system reason>)"; no temporary file is left behind.
bool WriteFile(const std::filesystem::path& path, std::string_view content,
               std::string* error = nullptr);

}  // namespace AtomicWrite
