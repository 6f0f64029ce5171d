// The tarvo program run as a player would, twice on one data folder: the level
// reached and the coins survive the restart; the same seed gives the same run.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "engine/settings/settings_store.h"
#include "tests/temp_dir.h"

namespace {

// Each test starts the built program through the shell on a fresh temporary folder and judges it
// from outside, by exit status, printed text and the files left in the folder. RunTarvo waits for
// the program to end and returns an Outcome, whose status stays -1 if no pipe could be opened.
// Progress passes from one run to the next only through the folder, so tests of a restart reuse
// one and tests of independence take several.
struct Outcome {
    int status = -1;
    std::string out;
};

// Runs the program with `args` (data folder and all), keeping its standard output.
Outcome RunTarvo(const std::string& args) {
    Outcome o;
    std::string command = std::string("'") + TARVO_BINARY + "' " + args + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return o;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, pipe)) o.out.append(buf, n);
    // The loop above has read to the end of the output first; closing the pipe earlier could kill
    // a program still writing.
    int raw = pclose(pipe);
    // pclose gives a raw wait status, not the exit code: exit code 1 arrives as 256 on Linux and
    // is unpacked here.
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return o;
}

// Callers may append further options to the returned string, as the --max-minutes test does.
std::string Autopilot(const TempDir& data, unsigned seed, int levels) {
    return "delivery --headless --autopilot --levels " + std::to_string(levels) + " --seed " +
           std::to_string(seed) + " --data-dir '" + data.Path().string() + "'";
}

TEST(Restart, LevelIndexAndCoinsSurviveARestart) {
    TempDir data;
    Outcome first = RunTarvo(Autopilot(data, 5, 1));
    ASSERT_EQ(first.status, 0) << first.out;
    // rfind with position 0 can match only at the start, so this means "begins with".
    EXPECT_EQ(first.out.rfind("level 1 started\n", 0), 0u) << first.out;
    {
        // The block closes this store before the second run opens the same folder.
        auto store = SettingsStore::Open(data.Path());
        // The stored index counts from 0, so 1 means the second level is next.
        EXPECT_EQ(store->GetInt("CurLevelIndex", -1), 1);
        EXPECT_EQ(store->GetInt("shopping_coin", -1), 60);
    }

    Outcome second = RunTarvo(Autopilot(data, 5, 1));
    ASSERT_EQ(second.status, 0) << second.out;
    // The second run goes on at the second level, from the stored balance.
    EXPECT_EQ(
        second.out.rfind("level 2 started\norder delivered: +40, balance 100, level total 40\n", 0),
        0u)
        << second.out;
    EXPECT_NE(second.out.find("level 2 won after "), std::string::npos) << second.out;
    auto store = SettingsStore::Open(data.Path());
    EXPECT_EQ(store->GetInt("CurLevelIndex", -1), 2);
    // The 60 coins carried over plus at least 100 more from the second level.
    EXPECT_GE(store->GetInt("shopping_coin", -1), 160);
}

// Separate folders keep a run from continuing at the level another one stored. The outputs are
// compared whole, so the program must print nothing that varies by itself, such as the folder's
// path or the wall clock.
TEST(Restart, TheSameSeedGivesTheSameRunAndAnotherSeedAnother) {
    TempDir a, b, c;
    Outcome first = RunTarvo(Autopilot(a, 11, 2));
    Outcome again = RunTarvo(Autopilot(b, 11, 2));
    Outcome other = RunTarvo(Autopilot(c, 12, 2));
    EXPECT_EQ(first.status, 0) << first.out;
    EXPECT_EQ(first.out, again.out);
    EXPECT_NE(first.out, other.out);
}

TEST(Restart, TooFewLevelsWonInTheTimeGivesStatusOne) {
    TempDir data;
    Outcome o = RunTarvo(Autopilot(data, 5, 1) + " --max-minutes 0.2");
    EXPECT_EQ(o.status, 1) << o.out;
    EXPECT_NE(o.out.find("summary: won 0, lost 0, delivered "), std::string::npos) << o.out;
}

TEST(Restart, WithoutHeadlessTheGameStillRunsHeadless) {
    TempDir data;
    // The order of the redirections matters: standard error goes to the pipe first, then standard
    // output is dropped. Swapped, both would be lost.
    std::string command = std::string("'") + TARVO_BINARY +
                          "' delivery --autopilot --seed 3 --data-dir '" + data.Path().string() +
                          "' 2>&1 >/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string err;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, pipe)) err.append(buf, n);
    int raw = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
    EXPECT_NE(err.find("running headless"), std::string::npos) << err;
}

// A headless run never hands the privacy page to the desktop's browser: it notes it.
TEST(Restart, AHeadlessRunNotesThePrivacyPageInsteadOfOpeningIt) {
    TempDir data;
    std::string script = (data.Path() / "privacy.txt").string();
    FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("wait 3\nclick /Canvas/SplashPanel/PrivacyButton\nwait 3\n", f);
    std::fclose(f);
    // The exit status is ignored, as the evidence is the line in tarvo.log.
    RunTarvo("delivery --headless --max-minutes 0.01 --input '" + script + "' --data-dir '" +
             data.Path().string() + "'");
    std::FILE* log = std::fopen((data.Path() / "tarvo.log").c_str(), "r");
    ASSERT_NE(log, nullptr);
    std::string text;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, log)) text.append(buf, n);
    std::fclose(log);
    EXPECT_NE(text.find("web page not opened in a run without a window: https://"),
              std::string::npos)
        << text;
}

}  // namespace
