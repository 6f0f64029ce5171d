// The real scenes drawn offscreen by the executable: the picture has the window's size, is
// not one flat colour, the map's render target reaches the screen, and it is the right way up.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "tests/e2e/screenshot_picture.h"
#include "tests/e2e/tarvo_process.h"
#include "tests/temp_dir.h"

namespace {

using Screenshots::LoadPicture;
using Screenshots::Picture;
// Drawing runs go without the leak check: the software GL driver's leftovers.
using TarvoProcess::RunTarvo;

}  // namespace

TEST(RenderScreenshot, BothScenesDrawAFullPictureOffscreen) {
    struct Case {
        const char* mode;
        const char* extra;
    };
    for (Case c : {Case{"delivery", "--autopilot --seed 4"}, Case{"town", "--seed 4"}}) {
        SCOPED_TRACE(c.mode);
        TempDir dir;
        std::string png = (dir.Path() / "shot.png").string();
        int status = RunTarvo(std::string(c.mode) + " --headless " + c.extra + " --data-dir '" +
                                  dir.Path().string() + "' --screenshot '" + png + "' --frames 3",
                              TarvoProcess::WithoutLeakCheck())
                         .status;
        ASSERT_EQ(status, 0);
        Picture p = LoadPicture(png);
        ASSERT_EQ(p.width, 1280);
        ASSERT_EQ(p.height, 720);
        auto [colours, share] = p.Spread(0, 0, p.width, p.height);
        EXPECT_GT(colours, 200u);
        EXPECT_LT(share, 0.6);
    }
}

TEST(RenderScreenshot, DeliveryDrawsTheRightWayUpWithTheMapTarget) {
    auto shoot = [](int frames) {
        TempDir dir;
        std::string png = (dir.Path() / "shot.png").string();
        EXPECT_EQ(
            RunTarvo("delivery --headless --autopilot --seed 4 --data-dir '" + dir.Path().string() +
                         "' --screenshot '" + png + "' --frames " + std::to_string(frames),
                     TarvoProcess::WithoutLeakCheck())
                .status,
            0);
        return LoadPicture(png);
    };
    // The splash: sky at the top, the grey road at the bottom.
    Picture splash = shoot(3);
    ASSERT_EQ(splash.width, 1280);
    auto sky = splash.Mean(0, 0, 1280, 60);
    auto road = splash.Mean(0, 630, 1280, 650);
    EXPECT_GT(sky[2] - sky[0], 0.2);
    EXPECT_LT(std::abs(road[2] - road[0]), 0.1);
    EXPECT_LT(road[1], sky[1]);

    // In the level (the autopilot has pressed start): the map panel at the top right shows
    // the map camera's render target, streets and blocks rather than a flat colour, and the
    // gold coin sits at the top left.
    Picture level = shoot(40);
    ASSERT_EQ(level.width, 1280);
    auto [mapColours, mapShare] = level.Spread(980, 40, 1240, 300);
    EXPECT_GT(mapColours, 8u);
    EXPECT_LT(mapShare, 0.8);
    auto coin = level.Mean(40, 35, 80, 75);
    EXPECT_GT(coin[0] - coin[2], 0.3) << coin[0] << " " << coin[1] << " " << coin[2];
}
