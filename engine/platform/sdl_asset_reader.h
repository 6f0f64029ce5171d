// The asset reader over SDL_RWops: files on the desktop, the package's assets on Android.
#pragma once

#include "engine/io/asset_reader.h"

class SdlAssetReader final : public AssetReader {
public:
    bool Read(const std::filesystem::path& path, size_t maxBytes, std::string& out,
              std::string* error) override;
    bool ReadStart(const std::filesystem::path& path, size_t bytes, size_t maxBytes,
                   std::string& out, size_t& fileSize, std::string* error) override;
};
