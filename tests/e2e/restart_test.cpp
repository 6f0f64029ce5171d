// The tarvo program run as a player would, twice on one data folder: the level
// reached and the coins survive the restart; the same seed gives the same run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/settings/settings_store.h"
#include "tests/e2e/tarvo_process.h"
#include "tests/temp_dir.h"

namespace {

using TarvoProcess::Quoted;
using TarvoProcess::ReadFile;
using TarvoProcess::RunTarvo;
using TarvoProcess::WriteFile;
using Outcome = TarvoProcess::Result;

// `levels` is how many levels this one run has to win, not the level to reach: a second run on the
// same folder with 1 again plays level 2. The folder goes in single quotes because the string is
// later read by a shell.
std::string Autopilot(const TempDir& data, unsigned seed, int levels) {
    return "delivery --headless --autopilot --levels " + std::to_string(levels) + " --seed " +
           std::to_string(seed) + " --data-dir '" + data.Path().string() + "'";
}

TEST(Restart, LevelIndexAndCoinsSurviveARestart) {
    TempDir data;
    Outcome first = RunTarvo(Autopilot(data, 5, 1));
    ASSERT_EQ(first.status, 0) << first.out;
    // rfind with position 0 can match only at the very start, so this tests a prefix: it gives 0
    // when the output begins with the text and npos otherwise.
    EXPECT_EQ(first.out.rfind("level 1 started\n", 0), 0u) << first.out;
    {
        // The inner block drops this store before the second run starts on the same folder.
        auto store = SettingsStore::Open(data.Path());
        // The stored index counts from 0, so 1 after one win means that level 2 is next. The
        // fallback of -1 makes a missing key fail the test instead of passing for a real value.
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
    // The run began with 60 coins and its first delivery brought 100, so 160 asks for at least 60
    // more by the end of the level. It is a lower bound, not an exact total.
    EXPECT_GE(store->GetInt("shopping_coin", -1), 160);
}

TEST(Restart, TheSameSeedGivesTheSameRunAndAnotherSeedAnother) {
    TempDir a, b, c;
    // Each run gets a folder of its own; in a shared one the later runs would start from the
    // progress of the earlier ones and differ for that reason.
    Outcome first = RunTarvo(Autopilot(a, 11, 2));
    Outcome again = RunTarvo(Autopilot(b, 11, 2));
    Outcome other = RunTarvo(Autopilot(c, 12, 2));
    EXPECT_EQ(first.status, 0) << first.out;
    EXPECT_EQ(first.out, again.out);
    EXPECT_NE(first.out, other.out);
}

TEST(Restart, TooFewLevelsWonInTheTimeGivesStatusOne) {
    TempDir data;
    // 0.2 minutes is 12 seconds, which ends the run before its one level is won. The summary must
    // still be printed, and the status is 1.
    Outcome o = RunTarvo(Autopilot(data, 5, 1) + " --max-minutes 0.2");
    EXPECT_EQ(o.status, 1) << o.out;
    EXPECT_NE(o.out.find("summary: won 0, lost 0, delivered "), std::string::npos) << o.out;
}

TEST(Restart, WithoutHeadlessTheGameStillRunsHeadless) {
    TempDir data;
    Outcome o = RunTarvo("delivery --autopilot --seed 3 --data-dir " + Quoted(data.Path()));
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.err.find("running headless"), std::string::npos) << o.err;
}

// A headless run never hands the privacy page to the desktop's browser: it notes it.
TEST(Restart, AHeadlessRunNotesThePrivacyPageInsteadOfOpeningIt) {
    TempDir data;
    std::string script = (data.Path() / "privacy.txt").string();
    // The script clicks the privacy button on the splash panel; the limit of 0.01 minutes then
    // ends the run. The exit status goes unchecked, since only the log matters here.
    WriteFile(script, "wait 3\nclick /Canvas/SplashPanel/PrivacyButton\nwait 3\n");
    RunTarvo("delivery --headless --max-minutes 0.01 --input '" + script + "' --data-dir '" +
             data.Path().string() + "'");
    ASSERT_TRUE(std::filesystem::exists(data.Path() / "tarvo.log"));
    std::string text = ReadFile(data.Path() / "tarvo.log");
    EXPECT_NE(text.find("web page not opened in a run without a window: https://"),
              std::string::npos)
        << text;
}

}  // namespace
