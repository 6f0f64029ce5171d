// Capped whole-file reads: the size is checked on the open descriptor, and the
// read stops one byte past the cap, so a file that grows meanwhile is refused too.
#include "engine/io/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace FileRead {

namespace {
std::string Reason(int err) {
    return std::generic_category().message(err);
}
}  // namespace

bool ReadCapped(const std::filesystem::path& path, size_t maxBytes, std::string& out,
                std::string* error, size_t bytes, size_t* fileSize) {
    out.clear();
    auto fail = [&](const std::string& why) {
        out.clear();
        if (error) *error = why;
        return false;
    };
    // O_NONBLOCK: opening a FIFO with no writer would otherwise wait forever.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return fail(Reason(errno));
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    struct stat st {};
    if (fstat(fd, &st) != 0) return fail(Reason(errno));
    if (!S_ISREG(st.st_mode))
        return fail(S_ISDIR(st.st_mode) ? "is a folder, not a file" : "is not a regular file");
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxBytes)
        return fail("is larger than " + std::to_string(maxBytes) + " bytes");
    if (fileSize) *fileSize = size_t(st.st_size);
    out.reserve(std::min(size_t(st.st_size), bytes));
    char buf[65536];
    while (out.size() < bytes) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(Reason(errno));
        }
        if (n == 0) break;
        if (out.size() + size_t(n) > maxBytes)
            return fail("is larger than " + std::to_string(maxBytes) + " bytes");
        out.append(buf, std::min(size_t(n), bytes - out.size()));
    }
    return true;
}

}  // namespace FileRead
