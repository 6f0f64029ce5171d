// The log file across runs: the last few kept, each capped, none inherited by
// programs the game starts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/log/log.h"
#include "tests/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, so a missing log fails the search for its
// run rather than throwing.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(LogFile, TheLastRunsAreKeptEachCapped) {
    TempDir dir;
    const fs::path path = dir / "tarvo.log";
    Log::SetConsole(false);
    for (int run = 1; run <= 5; ++run) {
        // Three files are kept, the current one included, at 400 bytes each: after five runs
        // tarvo.log holds run 5, .1 holds run 4 and .2 holds run 3.
        ASSERT_TRUE(Log::OpenFile(path.string(), {3, 400}));
        Log::Info("run " + std::to_string(run));
        // A hundred lines come to 690 characters of message text alone, enough to pass the cap.
        for (int i = 0; i < (run == 5 ? 100 : 1); ++i) Log::Warning("line " + std::to_string(i));
        Log::CloseFile();
    }
    Log::SetConsole(true);
    EXPECT_NE(ReadAll(path).find("run 5"), std::string::npos);
    EXPECT_NE(ReadAll(dir / "tarvo.log.1").find("run 4"), std::string::npos);
    EXPECT_NE(ReadAll(dir / "tarvo.log.2").find("run 3"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "tarvo.log.3"));
    // The long run stopped at its cap and says so.
    std::string last = ReadAll(path);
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

}  // namespace
