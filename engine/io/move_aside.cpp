/*
 * Sets a regular file and its companion files aside under one numbered suffix, choosing a number
 * that is free for the whole set before it renames anything.
 */
#include "engine/io/move_aside.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace fs = std::filesystem;

std::optional<fs::path> MoveAside(const fs::path& path, std::string* error,
                                  const std::vector<std::string>& companions) {
    auto fail = [&](const std::string& what) -> std::optional<fs::path> {
        if (error) *error = path.string() + ": " + what;
        return std::nullopt;
    };
    struct stat st {};
    // lstat looks at a link itself, so a link to a regular file is refused too.
    if (::lstat(path.c_str(), &st) != 0) return fail(std::string("cannot be read (") + std::strerror(errno) + ")");
    if (!S_ISREG(st.st_mode)) return fail("not a regular file, left as it is");
    for (int n = 1; n < 10000; ++n) {
        std::string suffix = ".damaged-" + std::to_string(n);
        fs::path aside = path.string() + suffix;
        std::error_code ec;
        bool taken = fs::exists(fs::symlink_status(aside, ec));
        // A number counts as taken when even one companion name is in use: with x.damaged-1 free
        // but x-wal.damaged-1 present, n moves on to 2.
        for (const auto& c : companions)
            taken = taken || fs::exists(fs::symlink_status(path.string() + c + suffix, ec));
        if (taken) continue;
        if (std::rename(path.c_str(), aside.c_str()) != 0)
            return fail(std::string("cannot be moved aside (") + std::strerror(errno) + ")");
        for (const auto& c : companions) {
            fs::path side = path.string() + c;
            if (fs::exists(fs::symlink_status(side, ec)))
                std::rename(side.c_str(), (path.string() + c + suffix).c_str());
        }
        return aside;
    }
    return fail("no free name to move it aside");
}
