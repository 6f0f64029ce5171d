// Folder clearing with descriptor-relative calls: every step opens the next
// level with O_NOFOLLOW from the level above, so an entry swapped for a link
// while we work cannot lead the deletion elsewhere.
#include "engine/io/clear_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const std::string& what, const fs::path& p, int err) {
    throw fs::filesystem_error(what, p, std::error_code(err, std::generic_category()));
}

constexpr int DirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Owns a descriptor.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

std::vector<std::string> EntryNames(int dirFd, const fs::path& shown) {
    int dupFd = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (dupFd < 0) Fail("cannot read folder", shown, errno);
    DIR* dir = fdopendir(dupFd);
    if (!dir) {
        int err = errno;
        close(dupFd);
        Fail("cannot read folder", shown, err);
    }
    std::vector<std::string> names;
    errno = 0;
    while (dirent* e = readdir(dir)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(std::move(n));
        errno = 0;
    }
    int err = errno;
    closedir(dir);
    if (err) Fail("cannot read folder", shown, err);
    return names;
}

void ClearAt(int dirFd, const fs::path& shown) {
    for (const std::string& name : EntryNames(dirFd, shown)) {
        fs::path entry = shown / name;
        struct stat st {};
        if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;  // gone meanwhile
            Fail("cannot inspect", entry, errno);
        }
        if (S_ISDIR(st.st_mode)) {
            Fd sub(openat(dirFd, name.c_str(), DirFlags));
            if (sub.fd < 0) Fail("cannot open folder", entry, errno);
            // A read-only folder would keep its entries; make it writable first.
            struct stat subSt {};
            if (fstat(sub.fd, &subSt) == 0 && (subSt.st_mode & S_IRWXU) != S_IRWXU)
                fchmod(sub.fd, subSt.st_mode | S_IRWXU);
            ClearAt(sub.fd, entry);
            if (unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
                Fail("cannot delete folder", entry, errno);
        } else {
            // Files, links and the rest: unlinking removes the entry only. POSIX
            // needs no write permission on the file itself for that.
            if (unlinkat(dirFd, name.c_str(), 0) != 0 && errno != ENOENT)
                Fail("cannot delete", entry, errno);
        }
    }
}

}  // namespace

void ClearFolder(const fs::path& folder) {
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0) Fail("cannot clear folder", folder, errno);
    if (S_ISLNK(st.st_mode))
        Fail("refusing to clear a folder that is a symbolic link", folder, ELOOP);
    if (!S_ISDIR(st.st_mode)) Fail("cannot clear folder", folder, ENOTDIR);
    Fd dir(open(folder.c_str(), DirFlags));
    if (dir.fd < 0) Fail("cannot open folder", folder, errno);
    ClearAt(dir.fd, folder);
}
