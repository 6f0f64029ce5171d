// A file descriptor owned by a scope, and the filesystem error the folder walks throw, for
// the code under engine/io that works on descriptors (openat, unlinkat) so that a link
// swapped in on the way cannot send it outside the folder it was given.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace FileIo {

struct OwnedFd {
    int fd = -1;
    explicit OwnedFd(int f) : fd(f) {}
    ~OwnedFd() {
        if (fd >= 0) close(fd);
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    void Reset(int f) {
        if (fd >= 0) close(fd);
        fd = f;
    }
};

// Throws what failed on `p`, with the errno value `err`.
[[noreturn]] inline void Fail(const std::string& what, const std::filesystem::path& p, int err) {
    throw std::filesystem::filesystem_error(what, p,
                                            std::error_code(err, std::generic_category()));
}

}  // namespace FileIo
