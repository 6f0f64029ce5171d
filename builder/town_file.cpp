// Reading and writing the kept town.
#include "builder/town_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "builder/share_code.h"

namespace {

// Keeps one town on disk as a header line followed by its share code. ReadTownFile tells a missing
// file from a damaged one, so that a caller can move the damaged one out of the way with
// MoveTownFileAside. WriteTownFile sends the whole text through WriteAll to a temporary file and
// renames it only after the flush and the close have succeeded.
constexpr const char* Header = "tarvo town 1";
// The code of the largest town is a few hundred kilobytes at most.
constexpr size_t MaxFileSize = 1 << 20;

// A single write may take only part of the text, so the loop continues from the bytes already
// done. An interrupted call is repeated; a result of 0 counts as failure, or the loop could spin
// forever.
bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

}  // namespace

TownFileRead ReadTownFile(const std::string& path) {
    TownFileRead out;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return out;
    // From here an early return means Damaged; only a decoded town turns the status into Loaded.
    out.status = TownFileRead::Status::Damaged;
    auto fail = [&](const std::string& what) {
        out.error = "town: " + path + ": " + what;
        return out;
    };
    auto size = std::filesystem::file_size(path, ec);
    if (ec) return fail("cannot read the file (" + ec.message() + ")");
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > MaxFileSize)
        return fail("the file is " + std::to_string(size) + " bytes, more than a town takes");
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return fail(std::string("cannot open the file (") + std::strerror(errno) + ")");
    std::string text(size_t(size), '\0');
    size_t read = std::fread(text.data(), 1, text.size(), f);
    std::fclose(f);
    // If fewer bytes arrive than the size promised, the unread tail of zero bytes is cut off.
    text.resize(read);
    size_t newline = text.find('\n');
    // The match is exact: a carriage return before the newline is enough to fail it.
    if (newline == std::string::npos || text.substr(0, newline) != Header)
        return fail(std::string("not a town file (the first line is not '") + Header + "')");
    std::string error;
    // The rest still ends with the newline that WriteTownFile adds, so the decoder has to accept
    // one there.
    auto town = DecodeShareCode(std::string_view(text).substr(newline + 1), &error);
    if (!town) return fail(error);
    out.status = TownFileRead::Status::Loaded;
    out.town = std::move(*town);
    return out;
}

bool WriteTownFile(const std::string& path, const TownData& town, std::string* error,
                   const RoadTileNames* roadTiles) {
    auto fail = [&](const std::string& what) {
        if (error) *error = "town: " + path + ": " + what + " (" + std::strerror(errno) + ")";
        return false;
    };
    std::filesystem::path target(path);
    std::error_code ec;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    std::string temporary = path + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot create " + temporary);
    std::string text = std::string(Header) + "\n" + EncodeShareCode(town, roadTiles) + "\n";
    // The flush must come before the rename; otherwise a power cut could leave the new name on
    // data that never reached the disk.
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    // close stands left of && so that the descriptor is released even when the write failed.
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(temporary.c_str());
        return fail("cannot write " + temporary);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return fail("cannot replace the file");
    }
    // The rename itself reaches the disk with the folder.
    std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    // Flushing the folder is a best effort: the new file is already in place, so a failure here
    // does not change the result.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::optional<std::string> MoveTownFileAside(const std::string& path) {
    // Numbers run from 1 to 999; when all are taken, nothing is moved and the result is empty.
    for (int n = 1; n < 1000; ++n) {
        std::string aside = path + ".damaged-" + std::to_string(n);
        std::error_code ec;
        if (std::filesystem::exists(aside, ec)) continue;
        if (std::rename(path.c_str(), aside.c_str()) != 0) return std::nullopt;
        return aside;
    }
    return std::nullopt;
}
