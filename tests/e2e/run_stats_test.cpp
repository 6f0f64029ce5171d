// --stats: after the summary, one "stats:" line per figure, in both modes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/temp_dir.h"

namespace {

// Gives the program's standard output as lines, without their newlines. When the program cannot be
// started the list is empty, which the tests that expect figures notice by the count or by a
// missing line.
std::vector<std::string> RunLines(const std::string& args) {
    // The assignment before the command sets the variable for this one process: in a build with
    // the address sanitizer it turns off the leak check at exit. Standard error is thrown away, so
    // log lines written there do not reach the list.
    std::string command =
        std::string("ASAN_OPTIONS=detect_leaks=0 '") + TARVO_BINARY + "' " + args + " 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buf[512];
        while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
        // The exit status is dropped on purpose of the short runs: they may end before a level is
        // won, and only their figures are of interest.
        pclose(pipe);
    }
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// The stats lines, which must all come after the line starting with `last`.
std::vector<std::string> StatsAfter(const std::vector<std::string>& lines,
                                    const std::string& last) {
    std::vector<std::string> stats;
    bool seenLast = false;
    for (const auto& l : lines) {
        // The flag is set before the line is tested for "stats:", and it stays set, so later lines
        // need not follow directly.
        if (l.rfind(last, 0) == 0) seenLast = true;
        if (l.rfind("stats:", 0) == 0) {
            // A line in the wrong place is reported but still collected, so the count checked
            // later is not thrown off as well. ASSERT_TRUE could not stand here, because it
            // returns without a value.
            EXPECT_TRUE(seenLast) << "before the " << last << " line: " << l;
            stats.push_back(l);
        }
    }
    return stats;
}

// `delivery`: the game's own figures follow: the frame time spread and the view ahead.
void ExpectFigures(const std::vector<std::string>& stats, bool delivery) {
    // Digits with an optional fraction, and nothing else: a negative number, "nan", "inf" or an
    // exponent does not match.
    const std::string num = "[0-9]+(\\.[0-9]+)?";
    // The patterns are listed in the order in which the lines must be printed, since line i is
    // matched against pattern i. A new figure has to be added here at the same place as in the
    // output.
    std::vector<std::regex> expected = {
        std::regex("stats: frames [1-9][0-9]*"),
        std::regex("stats: frame us mean " + num + " worst " + num),
    };
    // One line for each phase of the frame, eight in all.
    for (const char* phase :
         {"input", "physics", "update", "routines", "tweens", "lateupdate", "render", "endofframe"})
        expected.push_back(std::regex(std::string("stats: phase ") + phase + " us mean " + num));
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer keeps its own operator new: nothing counts allocations there.
    expected.push_back(std::regex("stats: allocations per frame not counted"));
#else
    expected.push_back(std::regex("stats: allocations per frame " + num));
#endif
    expected.push_back(std::regex("stats: game seconds per wall second " + num));
    // At least one node must exist, while the number of active ones may be 0.
    expected.push_back(std::regex("stats: nodes [1-9][0-9]* active [0-9]+"));
    // The lines above make 13 for either mode; `delivery` adds three, which makes 16.
    if (delivery) {
        expected.push_back(
            std::regex("stats: frame us median " + num + " p99 " + num + " worst " + num));
        expected.push_back(std::regex("stats: frames over 4x median [0-9]+"));
        expected.push_back(std::regex("stats: seen ahead seconds median " + num));
    }
    // The sizes are compared first because the loop uses one index for both lists. On a mismatch
    // this returns from the helper only, and the calling test goes on.
    ASSERT_EQ(stats.size(), expected.size());
    for (size_t i = 0; i < stats.size(); ++i)
        EXPECT_TRUE(std::regex_match(stats[i], expected[i])) << stats[i];
}

TEST(RunStats, DeliveryAndTownRunsEndWithTheirFigures) {
    TempDir data;
    auto delivery = RunLines(
        "delivery --headless --autopilot --seed 3 --max-minutes 0.1 --stats "
        "--data-dir '" +
        data.Path().string() + "'");
    ExpectFigures(StatsAfter(delivery, "summary:"), true);
    // The town run is limited by frames, not minutes, and its closing line begins with "town:"
    // where the game's begins with "summary:".
    auto town =
        RunLines("town --headless --frames 30 --stats --data-dir '" + data.Path().string() + "'");
    ExpectFigures(StatsAfter(town, "town:"), false);
}

// A run that draws adds its draw calls, each render pass's main-thread time and the median
// drawn frame, in that order, after the figures every run has.
TEST(RunStats, DrawingRunsAddTheirPassesAndTheDrawnFrame) {
    TempDir data;
    std::string shot = (data.Path() / "shot.png").string();
    auto lines = RunLines("delivery --headless --autopilot --seed 3 --frames 20 --stats --screenshot '" +
                          shot + "' --data-dir '" + data.Path().string() + "'");
    std::vector<std::string> stats = StatsAfter(lines, "summary:");
    // Finds where the drawing figures begin; the figures before them are covered by the test
    // above.
    auto draws = std::find_if(stats.begin(), stats.end(), [](const std::string& l) {
        return l.rfind("stats: draw calls per frame", 0) == 0;
    });
    // Without a draw call line the test is skipped, not failed, so it can run on a machine that
    // cannot draw.
    if (draws == stats.end()) GTEST_SKIP() << "no GL context here: nothing was drawn";
    const std::string num = "[0-9]+(\\.[0-9]+)?";
    // The mean may be any number, but the maximum must be at least 1: a run that drew has made a
    // draw call in some frame.
    std::vector<std::regex> expected = {std::regex("stats: draw calls per frame mean " + num +
                                                   " max [1-9][0-9]*")};
    for (const char* pass : {"shadow", "scene", "map", "post", "ui"})
        expected.push_back(std::regex(std::string("stats: pass ") + pass + " us mean " + num));
    expected.push_back(std::regex("stats: drawn frame us median [1-9][0-9]*(\\.[0-9]+)?"));
    // Counted from the draw call line to the end, this must be exactly seven: the draw calls, five
    // passes and the drawn frame. A further figure after these would fail here.
    ASSERT_EQ(size_t(stats.end() - draws), expected.size());
    // `draws` is an iterator and its index is signed, hence the cast. The size check above keeps
    // it inside the list.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(std::regex_match(draws[long(i)], expected[i])) << draws[long(i)];
}

TEST(RunStats, WithoutTheOptionNoFigures) {
    TempDir data;
    auto lines =
        RunLines("delivery --headless --autopilot --seed 3 --max-minutes 0.05 --data-dir '" +
                 data.Path().string() + "'");
    // The run still prints its other lines; only those that begin with "stats:" must be absent.
    EXPECT_TRUE(StatsAfter(lines, "summary:").empty());
}

}  // namespace
