// Reading and writing the kept town.
#include "builder/town_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "builder/share_code.h"
#include "engine/io/atomic_write.h"
#include "engine/io/move_aside.h"
#include "engine/io/read_file.h"

namespace {

// Stores a town as a header line followed by its share code, and reads it back. Reading goes from
// the path check through a capped read and the header to the decoder, and each way out sets a
// status that tells the caller whether the file is absent, unusable or loaded. Errors carry the
// prefix "town: ", so callers can show them as they are.
constexpr const char* Header = "tarvo town 1";
// The code of the largest town is a few hundred kilobytes at most.
constexpr size_t MaxFileSize = 1 << 20;

}  // namespace

std::optional<std::string> CheckTownPath(const std::string& path) {
    // stat follows links: a link to a town is the town; a dangling one is no town yet.
    struct stat st {};
    // A path that stat cannot reach passes for whatever reason; ReadTownFile calls stat again to
    // tell a missing file from an unreadable one.
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return std::nullopt;
    return "town: " + path +
           ": not a regular file (a folder, a device or a pipe); a town cannot be kept there";
}

TownFileRead ReadTownFile(const std::string& path) {
    TownFileRead out;
    auto fail = [&](TownFileRead::Status status, const std::string& what) {
        out.status = status;
        out.error = "town: " + path + ": " + what;
        return out;
    };
    if (auto refusal = CheckTownPath(path)) {
        out.status = TownFileRead::Status::NotAFile;
        out.error = *refusal;
        return out;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // Missing is the status a new TownFileRead starts with, so nothing needs setting.
        if (errno == ENOENT) return out;
        return fail(TownFileRead::Status::Damaged,
                    std::string("cannot read the file (") + std::strerror(errno) + ")");
    }
    std::string text, error;
    if (!FileRead::ReadCapped(path, MaxFileSize, text, &error))
        return fail(TownFileRead::Status::Damaged, error);
    size_t newline = text.find('\n');
    // The whole line must match, so a header ending in a carriage return is refused too.
    if (newline == std::string::npos || text.substr(0, newline) != Header)
        return fail(TownFileRead::Status::Damaged,
                    std::string("not a town file (the first line is not '") + Header + "')");
    // The view points into text, which outlives the call. It still includes the newline
    // WriteTownFile puts after the code.
    auto town = DecodeShareCode(std::string_view(text).substr(newline + 1), &error);
    if (!town) return fail(TownFileRead::Status::Damaged, error);
    out.status = TownFileRead::Status::Loaded;
    out.town = std::move(*town);
    return out;
}

bool WriteTownFile(const std::string& path, const TownData& town, std::string* error,
                   const RoadTileNames* roadTiles) {
    std::string text = std::string(Header) + "\n" + EncodeShareCode(town, roadTiles) + "\n";
    std::string why;
    if (AtomicWrite::WriteFile(path, text, &why)) return true;
    if (error) *error = "town: " + why;
    return false;
}

std::optional<std::string> MoveTownFileAside(const std::string& path, std::string* error) {
    std::string why;
    auto aside = MoveAside(AtomicWrite::ResolveTarget(path), &why);
    if (!aside) {
        if (error) *error = "town: " + why;
        return std::nullopt;
    }
    return aside->string();
}
