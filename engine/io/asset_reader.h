// The one way the game's files are read: scenes, templates, models, pictures, sounds, fonts
// and translations. The platform layer installs a reader over SDL_RWops (which also reads from
// an Android package); without one, plain files are read with the same checks.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

class AssetReader {
public:
    virtual ~AssetReader() = default;

    // Reads the whole of `path` into `out`: only regular files, at most `maxBytes`. On
    // failure returns false, leaves `out` empty and says why in `error`, without the path.
    virtual bool Read(const std::filesystem::path& path, size_t maxBytes, std::string& out,
                      std::string* error) = 0;

    // The first `bytes` bytes of `path` (all of it when shorter) into `out`, and the size of
    // the whole file into `fileSize`: for readers of a header that need not the rest. The
    // same checks and failures as Read, `maxBytes` capping the whole file. This one reads the
    // whole file and cuts it; readers that can stop early do.
    virtual bool ReadStart(const std::filesystem::path& path, size_t bytes, size_t maxBytes,
                           std::string& out, size_t& fileSize, std::string* error);

    // The reader in use; the plain-file one until another is installed.
    static AssetReader& Current();
    // Installs `reader`; nullptr goes back to the plain-file one.
    static void Install(std::unique_ptr<AssetReader> reader);
};

namespace Assets {
// Caps of what the game reads that has no cap of its own (bytes).
constexpr size_t PictureCap = 64u << 20;
constexpr size_t SoundCap = 64u << 20;
constexpr size_t CatalogueCap = 8u << 20;
constexpr size_t FontCap = 64u << 20;

// Reads through the current reader.
bool Read(const std::filesystem::path& path, size_t maxBytes, std::string& out,
          std::string* error = nullptr);
bool ReadStart(const std::filesystem::path& path, size_t bytes, size_t maxBytes, std::string& out,
               size_t& fileSize, std::string* error = nullptr);
}  // namespace Assets
