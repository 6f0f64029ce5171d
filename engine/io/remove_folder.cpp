// Confined folder removal: the checks on the path, then the walk of
// clear_folder.cpp from the data directory down, one descriptor at a time.
#include "engine/io/remove_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "engine/io/clear_folder.h"
#include "engine/io/owned_fd.h"

namespace fs = std::filesystem;

namespace {

fs::path gRoot;

using FileIo::Fail;
using Fd = FileIo::OwnedFd;

// `p` absolute and normal, without a trailing separator.
fs::path Plain(const fs::path& p) {
    fs::path out = fs::absolute(p).lexically_normal();
    if (!out.has_filename() && out.has_parent_path() && out != out.root_path())
        out = out.parent_path();
    return out;
}

// The steps from `root` down to `p`, empty when `p` is not strictly below it.
std::vector<fs::path> StepsBelow(const fs::path& root, const fs::path& p) {
    fs::path rel = p.lexically_relative(root);
    std::vector<fs::path> steps;
    if (rel.empty() || rel == ".") return {};
    for (const auto& part : rel) {
        if (part == "..") return {};
        if (!part.empty() && part != ".") steps.push_back(part);
    }
    return steps;
}

}  // namespace

void SetDeleteRoot(const fs::path& dataDir) {
    gRoot = dataDir;
}

const fs::path& DeleteRoot() {
    return gRoot;
}

void RemoveFolder(const fs::path& folder, FolderItself itself) {
    constexpr const char* Refused = "refusing to delete";
    if (folder.empty()) Fail(std::string(Refused) + ": the path is empty", folder, EINVAL);
    if (gRoot.empty()) Fail(std::string(Refused) + " with no data directory in use", folder, EPERM);
    for (const auto& part : folder)
        if (part == "..") Fail(std::string(Refused) + " a path that holds \"..\"", folder, EPERM);
    std::error_code ec;
    const fs::path rootReal = fs::canonical(gRoot, ec);
    if (ec)
        Fail(std::string(Refused) + ": the data directory cannot be resolved", gRoot, ec.value());
    const fs::path plain = Plain(folder);
    // Resolved, the path must lie below the data directory ...
    fs::path resolved = fs::weakly_canonical(plain, ec);
    if (ec || StepsBelow(rootReal, resolved).empty())
        Fail(std::string(Refused) + " what is not inside the data directory " + gRoot.string(),
             folder, EPERM);
    // ... and written, it must name it (as given or resolved) followed by plain folders.
    fs::path shownRoot = Plain(gRoot);
    std::vector<fs::path> steps = StepsBelow(shownRoot, plain);
    if (steps.empty()) {
        shownRoot = rootReal;
        steps = StepsBelow(rootReal, plain);
    }
    if (steps.empty())
        Fail(std::string(Refused) + " a path that reaches the data directory " + gRoot.string() +
                 " through a symbolic link",
             folder, ELOOP);

    Fd at(open(rootReal.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (at.fd < 0) Fail("cannot open folder", shownRoot, errno);
    fs::path shown = shownRoot;
    for (size_t i = 0; i < steps.size(); ++i) {
        shown /= steps[i];
        int next = openat(at.fd, steps[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            int err = errno;
            struct stat st {};
            bool link = fstatat(at.fd, steps[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISLNK(st.st_mode);
            if (link)
                Fail("refusing to delete a folder whose path holds a symbolic link", shown, ELOOP);
            if (err == ENOENT && itself == FolderItself::Remove) return;  // nothing to remove
            Fail(
                err == ENOTDIR ? "cannot delete inside what is not a folder" : "cannot open folder",
                shown, err);
        }
        if (i + 1 == steps.size()) {
            Fd target(next);
            ClearOpenFolder(target.fd, shown);
            break;
        }
        close(at.fd);
        at.fd = next;
    }
    if (itself == FolderItself::Remove &&
        unlinkat(at.fd, steps.back().c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        Fail("cannot delete folder", shown, errno);
}
