// The log file across runs: the last few kept, each capped, none inherited by
// programs the game starts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/log/log.h"
#include "engine/settings/settings_store.h"
#include "tests/file_text.h"
#include "tests/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using TestFiles::ReadFile;

TEST(LogFile, TheLastRunsAreKeptEachCapped) {
    TempDir dir;
    const fs::path path = dir / "tarvo.log";
    Log::SetConsole(false);
    for (int run = 1; run <= 5; ++run) {
        ASSERT_TRUE(Log::OpenFile(path.string(), {3, 400}));
        Log::Info("run " + std::to_string(run));
        for (int i = 0; i < (run == 5 ? 100 : 1); ++i) Log::Warning("line " + std::to_string(i));
        Log::CloseFile();
    }
    Log::SetConsole(true);
    EXPECT_NE(ReadFile(path).find("run 5"), std::string::npos);
    EXPECT_NE(ReadFile(dir / "tarvo.log.1").find("run 4"), std::string::npos);
    EXPECT_NE(ReadFile(dir / "tarvo.log.2").find("run 3"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "tarvo.log.3"));
    // The long run stopped at its cap and says so.
    std::string last = ReadFile(path);
    EXPECT_LE(last.size(), 400u + 100u);
    EXPECT_NE(last.find("this run's log reached 400 bytes"), std::string::npos) << last;
    EXPECT_EQ(last.find("line 99"), std::string::npos);
}

TEST(LogFile, IsNotInheritedByProgramsTheGameStarts) {
    TempDir dir;
    const fs::path path = dir / "tarvo.log";
    ASSERT_TRUE(Log::OpenFile(path.string()));
    int found = 0;
    for (auto& e : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        // Each entry links to what that descriptor has open. With the error_code, a link that
        // cannot be read compares unequal instead of throwing.
        if (fs::read_symlink(e.path(), ec) != path) continue;
        int fd = std::stoi(e.path().filename().string());
        EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
        ++found;
    }
    Log::CloseFile();
    // Without this count the loop could match nothing and the flag check would never run.
    EXPECT_EQ(found, 1);
}

// Whether `s` is well-formed UTF-8 (RFC 3629), checked here on its own terms.
bool WellFormed(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        auto c = uint8_t(s[i]);
        int n = c < 0x80             ? 0
                : (c & 0xE0) == 0xC0 ? 1
                : (c & 0xF0) == 0xE0 ? 2
                : (c & 0xF8) == 0xF0 ? 3
                                     : -1;
        if (n < 0) return false;
        uint32_t cp = n == 0 ? c : n == 1 ? c & 0x1F : n == 2 ? c & 0x0F : c & 0x07;
        for (int k = 1; k <= n; ++k) {
            if (i + size_t(k) >= s.size() || (uint8_t(s[i + size_t(k)]) & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (uint8_t(s[i + size_t(k)]) & 0x3F);
        }
        static const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += size_t(n) + 1;
    }
    return true;
}

// Text from damaged files reaches the log: what the file receives is UTF-8, other
// bytes and control characters escaped, and a field from outside is cut short.
TEST(LogFile, WhatReachesTheFileIsValidUtf8) {
    struct Case {
        std::string text, written;
    };
    const std::vector<Case> cases = {
        {"plain ASCII, tab\tkept", "plain ASCII, tab\tkept"},
        {"订单超时！！！ and é stay", "订单超时！！！ and é stay"},
        {"stray \xff\xfe bytes", "stray \\xff\\xfe bytes"},
        {"cut short \xe8\xae", "cut short \\xe8\\xae"},
        {"overlong \xc0\xaf slash", "overlong \\xc0\\xaf slash"},
        {"surrogate \xed\xa0\x80 half", "surrogate \\xed\\xa0\\x80 half"},
        {"escape \x1b[2J and bell \x07", "escape \\x1b[2J and bell \\x07"},
        {"no\rreturn", "no\\x0dreturn"},
    };
    TempDir dir;
    const fs::path path = dir / "tarvo.log";
    Log::SetConsole(false);
    ASSERT_TRUE(Log::OpenFile(path.string()));
    for (const Case& c : cases) Log::Error(c.text);
    Log::Error("key " + Log::Field(std::string(100000, 'k')) + " is unknown");
    Log::CloseFile();
    Log::SetConsole(true);
    std::string file = ReadFile(path);
    EXPECT_TRUE(WellFormed(file));
    for (const Case& c : cases)
        EXPECT_NE(file.find("[error] " + c.written + "\n"), std::string::npos) << c.written;
    EXPECT_NE(file.find("key " + std::string(200, 'k') + "... (100000 bytes in all) is unknown"),
              std::string::npos);
    EXPECT_EQ(file.find(std::string(201, 'k')), std::string::npos);
}

// A settings file whose schema names a table in bytes that are not UTF-8: the
// store moves it aside and says why, and the log file stays valid UTF-8.
TEST(LogFile, ADamagedSchemaNamedInTheLogStaysValidUtf8) {
    TempDir dir;
    fs::create_directories(dir / "data");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "data" / "settings.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db, "CREATE TABLE \"bad\xff\xfe\x1b[2J\" (x)", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
    Log::SetConsole(false);
    ASSERT_TRUE(Log::OpenFile((dir / "tarvo.log").string()));
    { auto store = SettingsStore::OpenOrInMemory(dir / "data"); }
    Log::CloseFile();
    Log::SetConsole(true);
    std::string file = ReadFile(dir / "tarvo.log");
    EXPECT_TRUE(WellFormed(file)) << file;
    EXPECT_NE(file.find("bad\\xff\\xfe\\x1b[2J"), std::string::npos) << file;
}

// A field is cut after 200 characters, not bytes, and never inside a character.
TEST(LogFile, AFieldIsCutAfterItsCharacters) {
    EXPECT_EQ(Log::Field("short"), "short");
    EXPECT_EQ(Log::Field(std::string(200, 'a')), std::string(200, 'a'));
    std::string han;
    for (int i = 0; i < 300; ++i) han += "中";
    std::string cut = Log::Field(han);
    EXPECT_EQ(cut.substr(0, 600), han.substr(0, 600));
    EXPECT_EQ(cut.substr(600), "... (900 bytes in all)");
}

}  // namespace
