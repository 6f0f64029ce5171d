// How far ahead the player sees: on two-level autopilot runs the median view ahead of the
// riding bike is at least 2 s of travel, in a wide picture and in a tall one. Seed 3 rides
// toward the camera (down the screen) most, where the view ahead is shortest unless it tilts;
// seed 1 rides across most, which is what bounds a tall picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/e2e/tarvo_process.h"
#include "tests/temp_dir.h"

namespace {

TEST(SeenAhead, TwoLevelRunsSeeTwoSecondsAheadInWideAndTallPictures) {
    struct Case {
        int seed;
        const char* size;
    };
    const Case cases[] = {{3, "1280x720"}, {1, "1280x720"}, {3, "720x1280"}, {1, "720x1280"}};
    const std::string prefix = "stats: seen ahead seconds median ";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed << ", " << c.size);
        TempDir data;
        auto run = TarvoProcess::RunTarvo(
            "delivery --headless --autopilot --levels 2 --stats --seed " + std::to_string(c.seed) +
            " --size " + c.size + " --data-dir " + TarvoProcess::Quoted(data.Path()));
        ASSERT_EQ(run.status, 0) << run.err;
        double median = -1;
        for (const std::string& line : run.lines)
            if (line.rfind(prefix, 0) == 0) median = std::stod(line.substr(prefix.size()));
        std::printf("seen ahead: seed %d at %s: median %.2f s\n", c.seed, c.size, median);
        EXPECT_GE(median, 2.0);
    }
}

}  // namespace
