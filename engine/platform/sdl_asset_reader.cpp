// Whole-file reads through SDL_RWops, with the size cap checked before and while reading.
#include "engine/platform/sdl_asset_reader.h"

#include <SDL.h>

#include <system_error>

bool SdlAssetReader::Read(const std::filesystem::path& path, size_t maxBytes, std::string& out,
                          std::string* error) {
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
    if (size > 0) out.reserve(size_t(size));
    char buf[65536];
    for (;;) {
        size_t n = SDL_RWread(rw, buf, 1, sizeof buf);
        if (n == 0) break;
        if (out.size() + n > maxBytes)
            return fail("is larger than " + std::to_string(maxBytes) + " bytes");
        out.append(buf, n);
    }
    return true;
}
