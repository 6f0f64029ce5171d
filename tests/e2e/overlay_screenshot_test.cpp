// The debug overlay drawn offscreen by the executable, shown by `key f1` in an input script:
// its panels cover the scene where they stand, the same run without the key has none, and the
// scene's debug aid sizes its buttons to the screen (1280 / 20 = 64 pixel text).
#include <gtest/gtest.h>
#include <stb_image.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/tarvo_process.h"
#include "tests/temp_dir.h"

namespace {

// Drawing runs go without the leak check: the software GL driver's leftovers.
using TarvoProcess::RunTarvo;

struct Shot {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;  // top row first
    // Mean brightness 0..1 of the box [x0, x1) x [y0, y1), y from the top.
    double Brightness(int x0, int y0, int x1, int y1) const {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                for (int c = 0; c < 3; ++c) sum += rgb[(size_t(y) * width + x) * 3 + c];
        return sum / (double(x1 - x0) * double(y1 - y0) * 3 * 255);
    }
};

Shot ShootWithScript(const std::string& script) {
    TempDir dir;
    std::string input = (dir.Path() / "input.txt").string();
    std::ofstream(input) << script;
    std::string png = (dir.Path() / "shot.png").string();
    Shot s;
    int status = RunTarvo("delivery --headless --seed 4 --input '" + input + "' --data-dir '" +
                              dir.Path().string() + "' --screenshot '" + png + "' --frames 8",
                          TarvoProcess::WithoutLeakCheck())
                     .status;
    EXPECT_EQ(status, 0);
    int channels = 0;
    unsigned char* data = stbi_load(png.c_str(), &s.width, &s.height, &channels, 3);
    if (!data) return s;
    s.rgb.assign(data, data + size_t(s.width) * s.height * 3);
    stbi_image_free(data);
    return s;
}

}  // namespace

TEST(OverlayScreenshot, KeyF1ShowsThePanelsOverTheScene) {
    Shot plain = ShootWithScript("wait 7\n");
    Shot shown = ShootWithScript("key f1\nwait 5\n");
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
