// F12 writes the frame into the pictures folder, else into the data directory's screenshots/.
#include "app/screenshot_key.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>

#include "tests/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(ScreenshotKey, FolderComesFromXdgThenUserDirsThenTheDataDirectory) {
    TempDir t;
    fs::create_directories(t / "config");
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read. The comment and the desktop entry must be passed over, and $HOME stands for the
    // home given to the call: '$HOME/Bilder' becomes /home/player/Bilder.
    std::ofstream(t / "config/user-dirs.dirs")
        << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
           "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    std::string config = (t / "config").string(), home = "/home/player";
    std::string elsewhere = (t / "none").string();
    fs::path data = t / "data";
    // A null pointer stands for an unset variable. An empty or relative pictures folder counts as
    // unset too, and the search moves on to the next source.
    struct Case {
        const char *pictures, *configHome, *home;
        fs::path expected;
    } cases[] = {
        {"/srv/pics", config.c_str(), home.c_str(), "/srv/pics"},
        {nullptr, config.c_str(), home.c_str(), "/home/player/Bilder"},
        {"", config.c_str(), home.c_str(), "/home/player/Bilder"},
        {nullptr, elsewhere.c_str(), home.c_str(), data / "screenshots"},
        {"relative/pics", elsewhere.c_str(), nullptr, data / "screenshots"},
        {nullptr, nullptr, nullptr, data / "screenshots"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreenshotFolder(c.pictures, c.configHome, c.home, data), c.expected)
            << (c.pictures ? c.pictures : "-") << " " << (c.configHome ? c.configHome : "-");
}

TEST(ScreenshotKey, NameHoldsTheLocalDateAndTime) {
    // The name uses local time, so the zone is pinned; tzset makes the change take effect.
    // 1798761599 is the last second of 2026 in UTC, and a zone further east would already give
    // 2027.
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(ScreenshotName(1798761599), "tarvo-20261231-235959.png");
}

// Through the real game: a scripted F12 in a drawing run, with the pictures folder unset.
TEST(ScreenshotKey, FTwelveWritesAPictureIntoTheDataDirectory) {
    TempDir t;
    std::ofstream(t / "script.txt") << "wait 2\nkey f12\nwait 2\n";
    std::string command =
        "env -u XDG_PICTURES_DIR XDG_CONFIG_HOME='" + (t / "config").string() + "' HOME='" +
        (t / "home").string() + "' '" + TARVO_BINARY + "' delivery --headless --input '" +
        (t / "script.txt").string() + "' --screenshot '" + (t / "last.png").string() +
        "' --frames 10 --data-dir '" + (t / "data").string() + "' >/dev/null 2>&1";
    // system returns a wait status, not an exit code; WIFEXITED tells a normal exit from death by
    // a signal.
    int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    std::vector<fs::path> pictures;
    std::error_code ec;
    // With an error code the iterator is empty when the folder is missing, so the count below
    // fails instead of an exception being thrown.
    for (auto& e : fs::directory_iterator(t / "data/screenshots", ec)) pictures.push_back(e.path());
    ASSERT_EQ(pictures.size(), 1u);
    std::string name = pictures[0].filename().string();
    EXPECT_EQ(name.rfind("tarvo-", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string("tarvo-20261231-235959.png").size()) << name;
    std::ifstream in(pictures[0], std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    // A PNG file starts with a non-text byte followed by these three letters, hence the offset of
    // one.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    EXPECT_FALSE(fs::exists(t / "home"));  // nothing went near the home folder
}

}  // namespace
