// Folder clearing with descriptor-relative calls: every step opens the next
// level with O_NOFOLLOW from the level above, so an entry swapped for a link
// while we work cannot lead the deletion elsewhere. The walk keeps one open
// folder at a time and a list of names on the heap, not one stack frame and
// descriptor per level, so any depth the file system allows is cleared.
#include "engine/io/clear_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "engine/io/owned_fd.h"

namespace fs = std::filesystem;

namespace {

using FileIo::Fail;
using Fd = FileIo::OwnedFd;

constexpr int DirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// `shown` makes the path for a message; it is only called on failure, since
// building it is as long as the walk is deep.
template <class Shown>
std::vector<std::string> EntryNames(int dirFd, const Shown& shown) {
    int dupFd = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (dupFd < 0) Fail("cannot read folder", shown(), errno);
    DIR* dir = fdopendir(dupFd);
    if (!dir) {
        int err = errno;
        close(dupFd);
        Fail("cannot read folder", shown(), err);
    }
    rewinddir(dir);  // the duplicate shares the original's position
    std::vector<std::string> names;
    errno = 0;
    while (dirent* e = readdir(dir)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(std::move(n));
        errno = 0;
    }
    int err = errno;
    closedir(dir);
    if (err) Fail("cannot read folder", shown(), err);
    return names;
}

// Opens `folder` one component at a time, each without following a link, so
// no link anywhere on the path (not only its last part) is followed.
int OpenWithoutLinks(const fs::path& folder) {
    int at = folder.is_absolute() ? open("/", DirFlags) : open(".", DirFlags);
    if (at < 0) Fail("cannot open folder", folder, errno);
    Fd cur(at);
    fs::path seen = folder.is_absolute() ? fs::path("/") : fs::path();
    for (const auto& part : folder.relative_path()) {
        if (part.empty() || part == ".") continue;
        seen /= part;
        int next = openat(cur.fd, part.c_str(), DirFlags);
        if (next < 0) {
            int err = errno;
            struct stat st {};
            if (fstatat(cur.fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                Fail("refusing to clear a folder whose path holds a symbolic link", seen, ELOOP);
            Fail(err == ENOTDIR ? "cannot clear folder" : "cannot open folder", seen, err);
        }
        cur.Reset(next);
    }
    int fd = cur.fd;
    cur.fd = -1;
    return fd;
}

// One folder entered on the way down: its identity, to check the way back up,
// and its name in the folder above.
struct Level {
    std::string name;
    dev_t dev;
    ino_t ino;
};

fs::path Shown(const fs::path& root, const std::vector<Level>& levels) {
    fs::path p = root;
    for (const Level& l : levels) p /= l.name;
    return p;
}

}  // namespace

void ClearFolder(const fs::path& folder) {
    Fd open(OpenWithoutLinks(folder));
    ClearOpenFolder(open.fd, folder);
}

void ClearOpenFolder(int folderFd, const fs::path& folder) {
    int own = fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) Fail("cannot open folder", folder, errno);
    Fd cur(own);
    struct stat rootSt {};
    if (fstat(cur.fd, &rootSt) != 0) Fail("cannot inspect", folder, errno);
    std::vector<Level> down;  // the folders entered below `folder`, outermost first
    for (;;) {
        // Delete what is not a folder here; go down into the first folder found.
        std::string subdir;
        auto here = [&] { return Shown(folder, down); };
        for (const std::string& name : EntryNames(cur.fd, here)) {
            struct stat st {};
            if (fstatat(cur.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT) continue;  // gone meanwhile
                Fail("cannot inspect", Shown(folder, down) / name, errno);
            }
            if (S_ISDIR(st.st_mode)) {
                if (subdir.empty()) subdir = name;
                continue;
            }
            // Files, links and the rest: unlinking removes the entry only. POSIX
            // needs no write permission on the file itself for that.
            if (unlinkat(cur.fd, name.c_str(), 0) != 0 && errno != ENOENT)
                Fail("cannot delete", Shown(folder, down) / name, errno);
        }
        if (!subdir.empty()) {
            struct stat hereSt {};
            if (fstat(cur.fd, &hereSt) != 0) Fail("cannot inspect", Shown(folder, down), errno);
            int sub = openat(cur.fd, subdir.c_str(), DirFlags);
            if (sub < 0) Fail("cannot open folder", Shown(folder, down) / subdir, errno);
            // A read-only folder would keep its entries; make it writable first.
            struct stat subSt {};
            if (fstat(sub, &subSt) == 0 && (subSt.st_mode & S_IRWXU) != S_IRWXU)
                fchmod(sub, subSt.st_mode | S_IRWXU);
            // The folder above is remembered by identity: the way back is "..",
            // checked against it, so a folder moved meanwhile stops the walk.
            down.push_back({subdir, hereSt.st_dev, hereSt.st_ino});
            cur.Reset(sub);
            continue;
        }
        if (down.empty()) return;  // `folder` itself is empty now
        Level level = down.back();
        down.pop_back();
        int up = openat(cur.fd, "..", DirFlags);
        if (up < 0) Fail("cannot open folder", Shown(folder, down), errno);
        cur.Reset(up);
        struct stat upSt {};
        if (fstat(cur.fd, &upSt) != 0 || upSt.st_dev != level.dev || upSt.st_ino != level.ino)
            Fail("folder moved while it was being cleared", Shown(folder, down), ESTALE);
        if (unlinkat(cur.fd, level.name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            Fail("cannot delete folder", Shown(folder, down) / level.name, errno);
    }
}
