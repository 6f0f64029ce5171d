// The SDL_RWops asset reader and the plain-file twin behave alike: whole regular files under
// the cap, and a clear reason for everything else.
#include "engine/platform/sdl_asset_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "engine/io/asset_reader.h"
#include "tests/temp_dir.h"

namespace {

TEST(AssetReaders, ReadWholeFilesAndRefuseFoldersPipesAndOversizedFiles) {
    TempDir t;
    std::ofstream(t / "ten.txt") << "0123456789";
    ASSERT_EQ(mkfifo((t / "pipe").c_str(), 0600), 0);
    SdlAssetReader sdl;
    AssetReader::Install(nullptr);
    AssetReader* readers[] = {&sdl, &AssetReader::Current()};
    struct Case {
        std::string file;
        size_t cap;
        bool ok;
        std::string why;
    } cases[] = {
        {"ten.txt", 10, true, ""},
        {"ten.txt", 9, false, "is larger than 9 bytes"},
        {".", 100, false, "is a folder, not a file"},
        {"pipe", 100, false, "is not a regular file"},
        {"missing.txt", 100, false, ""},
    };
    for (AssetReader* reader : readers)
        for (const Case& c : cases) {
            std::string out = "left over", why;
            bool ok = reader->Read(t / c.file, c.cap, out, &why);
            EXPECT_EQ(ok, c.ok) << c.file << " " << why;
            EXPECT_EQ(out, c.ok ? "0123456789" : "") << c.file;
            if (!c.why.empty()) {
                EXPECT_EQ(why, c.why) << c.file;
            }
            if (!c.ok) {
                EXPECT_FALSE(why.empty()) << c.file;
            }
        }
}

// The start of a file, for readers of a header: the part asked for (all of a shorter file),
// the whole file's size, and the same refusals as a whole read, the cap on the whole file.
TEST(AssetReaders, ReadTheStartOfAFileWithTheWholeSize) {
    TempDir t;
    std::ofstream(t / "ten.txt") << "0123456789";
    ASSERT_EQ(mkfifo((t / "pipe").c_str(), 0600), 0);
    SdlAssetReader sdl;
    AssetReader::Install(nullptr);
    // The base class's way (a whole read, cut) is what readers without their own get.
    struct WholeOnly final : AssetReader {
        bool Read(const std::filesystem::path& path, size_t maxBytes, std::string& out,
                  std::string* error) override {
            return AssetReader::Current().Read(path, maxBytes, out, error);
        }
    } wholeOnly;
    AssetReader* readers[] = {&sdl, &AssetReader::Current(), &wholeOnly};
    struct Case {
        std::string file;
        size_t bytes, cap;
        bool ok;
        std::string out;
    } cases[] = {
        {"ten.txt", 4, 100, true, "0123"},
        {"ten.txt", 0, 100, true, ""},
        {"ten.txt", 50, 100, true, "0123456789"},
        {"ten.txt", 4, 9, false, ""},  // the cap is on the whole file
        {".", 4, 100, false, ""},
        {"pipe", 4, 100, false, ""},
        {"missing.txt", 4, 100, false, ""},
    };
    for (AssetReader* reader : readers)
        for (const Case& c : cases) {
            std::string out = "left over", why;
            size_t size = 0;
            bool ok = reader->ReadStart(t / c.file, c.bytes, c.cap, out, size, &why);
            EXPECT_EQ(ok, c.ok) << c.file << " " << why;
            EXPECT_EQ(out, c.out) << c.file;
            if (ok) {
                EXPECT_EQ(size, 10u) << c.file;
            } else {
                EXPECT_FALSE(why.empty()) << c.file;
            }
        }
}

}  // namespace
