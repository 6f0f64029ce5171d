// The real scenes drawn offscreen by the executable: the picture has the window's size, is
// not one flat colour, the map's render target reaches the screen, and it is the right way up.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdio>
#include <set>
#include <string>
#include <unordered_map>

#include "tests/e2e/tarvo_process.h"
#include "tests/temp_dir.h"

namespace {

// Drawing runs go without the leak check: the software GL driver's leftovers.
using TarvoProcess::RunTarvo;

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;  // the top row first, as PNG stores it

    // Mean colour of the box [x0, x1) x [y0, y1), y counted from the top.
    std::array<double, 3> Mean(int x0, int y0, int x1, int y1) const {
        std::array<double, 3> sum{};
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                for (int c = 0; c < 3; ++c) sum[size_t(c)] += rgb[(size_t(y) * width + x) * 3 + c];
        double n = double(x1 - x0) * double(y1 - y0) * 255.0;
        return {sum[0] / n, sum[1] / n, sum[2] / n};
    }
    // Distinct colours in a box, and the share of the box the most common one covers.
    std::pair<size_t, double> Spread(int x0, int y0, int x1, int y1) const {
        std::unordered_map<uint32_t, size_t> counts;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const unsigned char* p = &rgb[(size_t(y) * width + x) * 3];
                ++counts[uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]];
            }
        size_t most = 0;
        for (auto& [colour, n] : counts) most = std::max(most, n);
        return {counts.size(), double(most) / (double(x1 - x0) * double(y1 - y0))};
    }
};

Picture Load(const std::string& file) {
    Picture p;
    int channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &p.width, &p.height, &channels, 3);
    if (!data) return p;
    p.rgb.assign(data, data + size_t(p.width) * p.height * 3);
    stbi_image_free(data);
    return p;
}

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
        Picture p = Load(png);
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
        return Load(png);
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
