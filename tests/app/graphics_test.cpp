// Which runs open a GL context and a window, and which stay headless without any.
#include "app/graphics.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_backend.h"

TEST(ChooseDisplay, HeadlessRunsDrawNothingAndScreenshotsDrawOffscreenWithoutADisplay) {
    struct Case {
        bool headless, screenshot, display;
        bool draw, offscreen, realTime, notice;
    };
    const Case cases[] = {
        {true, false, true, false, false, false, false},  // headless: no GL even with a display
        {true, false, false, false, false, false, false},
        {false, false, true, true, false, true, false},    // a window to play in
        {false, false, false, false, false, false, true},  // no display: said, then headless
        {true, true, true, true, true, false, false},      // headless screenshot: offscreen
        {false, true, false, true, true, false, false},    // no display: offscreen
        {false, true, true, true, false, false, false},    // a visible window, fixed frames
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "headless " << c.headless << ", screenshot "
                                        << c.screenshot << ", display " << c.display);
        Options o;
        o.headless = c.headless;
        if (c.screenshot) o.screenshot = "shot.png";
        std::string notice;
        DisplayChoice p = ChooseDisplay(o, c.display, &notice);
        EXPECT_EQ(p.draw, c.draw);
        if (p.draw) {
            EXPECT_EQ(p.offscreen, c.offscreen);
        }
        EXPECT_EQ(p.realTime, c.realTime);
        EXPECT_EQ(!notice.empty(), c.notice) << notice;
    }
}

// Play in a window gets the mixer (here on the dummy driver the tests run with); every
// other run keeps the recording headless backend.
TEST(Graphics, OnlyWindowPlayOpensTheSoundDevice) {
    DisplayChoice window;
    window.draw = true;
    window.realTime = true;
    EXPECT_NE(SoundFor(window), nullptr);
    DisplayChoice screenshot;
    screenshot.draw = true;
    screenshot.offscreen = true;
    EXPECT_EQ(SoundFor(screenshot), nullptr);
    EXPECT_EQ(SoundFor(DisplayChoice{}), nullptr);
}
