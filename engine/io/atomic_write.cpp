/*
 * Replaces a file's content in one step. WriteFile finds the real target with ResolveTarget, has
 * WriteAll fill a neighbouring temporary file, and renames it over the target only once write,
 * fsync and close have succeeded. A failure before the rename leaves the target's content as it
 * was. The neighbour shares the target's folder because rename cannot cross file systems.
 */
#include "engine/io/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fs = std::filesystem;

namespace AtomicWrite {

fs::path ResolveTarget(const fs::path& path) {
    fs::path current = path;
    for (int step = 0; step < 32; ++step) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(current, ec))) return current;
        fs::path next = fs::read_symlink(current, ec);
        if (ec) return current;
        // A relative link counts from the folder that holds it: /a/link pointing to b/f gives
        // /a/b/f.
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return current;
}

namespace {

bool WriteAll(int fd, std::string_view text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // A signal before any byte was written is no failure; a short write goes on from `done`.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool WriteFile(const fs::path& path, std::string_view content, std::string* error) {
    auto fail = [&](const std::string& what, int err) {
        if (error) *error = path.string() + ": " + what + " (" + std::strerror(err) + ")";
        return false;
    };
    fs::path target = ResolveTarget(path);
    struct stat st {};
    // A failing stat passes, so a file that does not exist yet can be created.
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return fail("not a regular file, left as it is", EINVAL);
    std::error_code ec;
    // `ec` goes unread: if the folder could not be made, the open below fails and reports it.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    std::string temporary = target.string() + ".tmp";
    // O_TRUNC reuses a leftover temporary file, and O_NOFOLLOW refuses a link under that name.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return fail("cannot create " + temporary, errno);
    bool ok = WriteAll(fd, content) && ::fsync(fd) == 0;
    // Saved now, since close and unlink may overwrite errno.
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return fail("cannot write " + temporary, err);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        err = errno;
        ::unlink(temporary.c_str());
        return fail("cannot replace the file", err);
    }
    // The rename itself reaches the disk with the folder.
    std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Best effort: the new content is already in place, so a failure here is not reported.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace AtomicWrite
