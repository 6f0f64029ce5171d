// Ghost files: what is written reads back the same, and a file this build did not write is
// refused with its line and what was wrong; the HUD's time against the best.
#include "app/ghost_file.h"

#include <gtest/gtest.h>

#include "app/ghost_rider.h"

namespace {

// Puts one small run through the ghost writer and parser. Its text must parse back to equal
// values, and copies of that text, emptied or damaged in one place, must be refused with an exact
// message. The refusal cases search the text for this run's values, so changing a number here
// means changing them too. A last test covers how a time difference is worded.
GhostRun Sample() {
    GhostRun run;
    run.city = "town-0123456789abcdef";
    run.level = 2;
    run.time = 57.25f;
    run.deliveries = {10.5f, 31.0f, 57.25f};
    // Each point is time, x, z, yaw. 0.0166666675 needs all its digits to come back as the same
    // float, and the negative fractions check the signs.
    run.path = {{0, 1, 2, 0}, {0.0166666675f, 1.5f, 2, 90}, {0.5f, -3.75f, 8.125f, -179.5f}};
    return run;
}

TEST(GhostFile, WhatIsWrittenReadsBackExactly) {
    GhostRun run = Sample();
    std::string error;
    auto back = ParseGhost(GhostText(run), "x.ghost", &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->city, run.city);
    EXPECT_EQ(back->level, 2);
    EXPECT_EQ(back->time, run.time);
    EXPECT_EQ(back->deliveries, run.deliveries);
    ASSERT_EQ(back->path.size(), 3u);
    EXPECT_EQ(back->path[1].time, run.path[1].time);
    EXPECT_EQ(back->path[2].z, 8.125f);
    EXPECT_EQ(back->path[2].yaw, -179.5f);
    EXPECT_EQ(GhostPath("g", "city", 3), std::filesystem::path("g") / "city-level3.ghost");
}

TEST(GhostFile, RefusesWhatThisBuildDidNotWriteNamingTheLine) {
    const std::string good = GhostText(Sample());
    // Changes the first match only. Text that is not found makes replace throw, so a stale case
    // cannot pass unnoticed.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    struct Case {
        std::string text, error;
    };
    const Case cases[] = {
        {"", "line 0: the file is empty"},
        {replaced("tarvo-ghost 1", "tarvo-ghost 2"), "line 1: expected 'tarvo-ghost 1'"},
        {good.substr(0, good.size() - 4), "line 8: cut off (no 'end' line)"},
        {replaced("level 2", "level 9"), "line 3: level: expected 1, 2 or 3"},
        {replaced("time 57.25", "time -1"), "line 4: time: expected seconds above 0"},
        {replaced("p 0.5 ", "p 0.01 "), "line 8: p: the time goes back"},
        {replaced("p 0.5 -3.75", "p 0.5 nan"), "line 8: p: expected TIME X Z YAW"},
        {replaced("city ", "town "),
         "line 2: unknown or malformed line 'town town-0123456789abcdef'"},
        {good + "p 1 2 3 4\n", "line 10: text after 'end'"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseGhost(c.text, "x.ghost", &error)) << c.error;
        EXPECT_EQ(error, "ghost: x.ghost: " + c.error);
    }
}

TEST(GhostFile, TimeAgainstTheBestReadsWithItsSign) {
    // 0.04 rounds to 0.0 and takes the minus sign, as an exact tie does; plus appears only once a
    // tenth shows.
    const std::pair<double, const char*> cases[] = {{-3.24, "\u22123.2 s"},
                                                    {1.46, "+1.5 s"},
                                                    {0.0, "\u22120.0 s"},
                                                    {0.04, "\u22120.0 s"},
                                                    {12.0, "+12.0 s"}};
    for (auto [seconds, text] : cases) EXPECT_EQ(TimeAgainstBest(seconds), text) << seconds;
}

}  // namespace
