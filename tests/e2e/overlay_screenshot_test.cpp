// The debug overlay drawn offscreen by the executable, shown by `key f1` in an input script:
// its panels cover the scene where they stand, the same run without the key has none, and the
// scene's debug aid sizes its buttons to the screen (1280 / 20 = 64 pixel text).
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/screenshot_picture.h"
#include "tests/e2e/tarvo_process.h"
#include "tests/temp_dir.h"

namespace {

using Screenshots::LoadPicture;
using Screenshots::Picture;
// Drawing runs go without the leak check: the software GL driver's leftovers.
using TarvoProcess::RunTarvo;

Picture ShootWithScript(const std::string& script) {
    TempDir dir;
    std::string input = (dir.Path() / "input.txt").string();
    std::ofstream(input) << script;
    std::string png = (dir.Path() / "shot.png").string();
    int status = RunTarvo("delivery --headless --seed 4 --input '" + input + "' --data-dir '" +
                              dir.Path().string() + "' --screenshot '" + png + "' --frames 8",
                          TarvoProcess::WithoutLeakCheck())
                     .status;
    EXPECT_EQ(status, 0);
    return LoadPicture(png);
}

}  // namespace

TEST(OverlayScreenshot, KeyF1ShowsThePanelsOverTheScene) {
    Picture plain = ShootWithScript("wait 7\n");
    Picture shown = ShootWithScript("key f1\nwait 5\n");
    ASSERT_EQ(plain.width, 1280);
    ASSERT_EQ(shown.width, 1280);
    // The panels' places on a 1280 x 720 screen: the left column and the scene tree at the
    // right. Their dark backgrounds darken the bright splash behind them.
    struct Box {
        const char* panel;
        std::array<int, 4> box;
    };
    for (Box b : {Box{"Frame", {20, 40, 360, 200}}, Box{"Notifications", {20, 440, 360, 570}},
                  Box{"Scene", {910, 360, 1260, 700}}}) {
        SCOPED_TRACE(b.panel);
        auto [x0, y0, x1, y1] = b.box;
        double before = plain.Brightness(x0, y0, x1, y1), after = shown.Brightness(x0, y0, x1, y1);
        EXPECT_GT(before, 0.3);
        EXPECT_LT(after, 0.25);
    }
    // The Pause button's lower part: a 16 pixel button ends above it, a 64 pixel one covers it
    // with the button colour.
    double button = shown.Brightness(30, 350, 180, 365);
    EXPECT_GT(button, 0.35);
    // Between the panels the splash shows through in both.
    EXPECT_NEAR(plain.Brightness(560, 80, 720, 120), shown.Brightness(560, 80, 720, 120), 0.05);
}
