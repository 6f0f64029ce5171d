// The installed asset reader and its plain-file twin.
#include "engine/io/asset_reader.h"

#include "engine/io/read_file.h"

namespace {

class PlainFileReader final : public AssetReader {
public:
    bool Read(const std::filesystem::path& path, size_t maxBytes, std::string& out,
              std::string* error) override {
        return FileRead::ReadCapped(path, maxBytes, out, error);
    }
    // Hands the byte limit down to ReadCapped instead of taking the base class's way of reading
    // everything and cutting.
    bool ReadStart(const std::filesystem::path& path, size_t bytes, size_t maxBytes,
                   std::string& out, size_t& fileSize, std::string* error) override {
        return FileRead::ReadCapped(path, maxBytes, out, error, bytes, &fileSize);
    }
};

// Holds null until something is installed, which is how Current knows to fall back to the
// plain-file reader.
std::unique_ptr<AssetReader>& Installed() {
    static std::unique_ptr<AssetReader> reader;
    return reader;
}

}  // namespace

bool AssetReader::ReadStart(const std::filesystem::path& path, size_t bytes, size_t maxBytes,
                            std::string& out, size_t& fileSize, std::string* error) {
    // A failed read returns before `fileSize` is set, so callers may use the size only after true.
    if (!Read(path, maxBytes, out, error)) return false;
    // The size has to be taken before the cut: for a 5000-byte file and `bytes` 64, `fileSize` is
    // 5000 and `out` keeps 64.
    fileSize = out.size();
    if (out.size() > bytes) out.resize(bytes);
    return true;
}

// The reference to an installed reader holds only until the next Install, so fetch it anew for
// each read, as the Assets functions do.
AssetReader& AssetReader::Current() {
    static PlainFileReader plain;
    auto& installed = Installed();
    return installed ? *installed : static_cast<AssetReader&>(plain);
}

void AssetReader::Install(std::unique_ptr<AssetReader> reader) {
    // The assignment destroys the reader installed before.
    Installed() = std::move(reader);
}

namespace Assets {
bool Read(const std::filesystem::path& path, size_t maxBytes, std::string& out,
          std::string* error) {
    return AssetReader::Current().Read(path, maxBytes, out, error);
}
bool ReadStart(const std::filesystem::path& path, size_t bytes, size_t maxBytes, std::string& out,
               size_t& fileSize, std::string* error) {
    return AssetReader::Current().ReadStart(path, bytes, maxBytes, out, fileSize, error);
}
}  // namespace Assets
