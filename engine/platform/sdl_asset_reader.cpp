// File reads through SDL_RWops (whole ones, or their start), with the size cap checked before
// and while reading.
#include "engine/platform/sdl_asset_reader.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <system_error>

namespace {

// Reads at most `bytes` of the file; `fileSize` gets the whole size, or stays untouched when
// the stream cannot tell it (then the whole stream is read and measured).
bool ReadFrom(const std::filesystem::path& path, size_t bytes, size_t maxBytes, std::string& out,
              size_t* fileSize, std::string* error) {
    out.clear();
    auto fail = [&](const std::string& why) {
        out.clear();
        if (error) *error = why;
        return false;
    };
    // A path that names something on disk must be a regular file: a FIFO would block the
    // open, a device never ends. (Paths inside an Android package are not on disk.)
    namespace fs = std::filesystem;
    std::error_code ec;
    auto status = fs::status(path, ec);
    if (!ec && fs::exists(status)) {
        if (fs::is_directory(status)) return fail("is a folder, not a file");
        if (!fs::is_regular_file(status)) return fail("is not a regular file");
    }
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) return fail(SDL_GetError());
    struct Closer {
        SDL_RWops* rw;
        ~Closer() { SDL_RWclose(rw); }
    } closer{rw};
    Sint64 size = SDL_RWsize(rw);
    if (size >= 0 && static_cast<unsigned long long>(size) > maxBytes)
        return fail("is larger than " + std::to_string(maxBytes) + " bytes");
    // Without a size, the whole stream is read to tell it, then cut to the part asked for.
    size_t wanted = bytes;
    if (size < 0 && fileSize) bytes = SIZE_MAX;
    if (size > 0) out.reserve(std::min(size_t(size), bytes));
    char buf[65536];
    while (out.size() < bytes) {
        size_t n = SDL_RWread(rw, buf, 1, std::min(sizeof buf, bytes - out.size()));
        if (n == 0) break;
        if (out.size() + n > maxBytes)
            return fail("is larger than " + std::to_string(maxBytes) + " bytes");
        out.append(buf, n);
    }
    if (fileSize) *fileSize = size >= 0 ? size_t(size) : out.size();
    if (out.size() > wanted) out.resize(wanted);
    return true;
}

}  // namespace

bool SdlAssetReader::Read(const std::filesystem::path& path, size_t maxBytes, std::string& out,
                          std::string* error) {
    return ReadFrom(path, SIZE_MAX, maxBytes, out, nullptr, error);
}

bool SdlAssetReader::ReadStart(const std::filesystem::path& path, size_t bytes, size_t maxBytes,
                               std::string& out, size_t& fileSize, std::string* error) {
    return ReadFrom(path, bytes, maxBytes, out, &fileSize, error);
}
