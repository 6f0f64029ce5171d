// The graphics setting: what it reads from the store, what auto means for each kind of GL
// renderer, and the settings panel's cycle.
#include "engine/render/render_quality.h"

#include <gtest/gtest.h>

#include "engine/settings/settings_store.h"

namespace {

using RenderQuality::Level;

// The AMD name contains "LLVM 15.0.6" just as the llvmpipe one does, so matching on "LLVM" alone
// would wrongly put that hardware on Low. An empty name matches no software rasteriser and gives
// High.
TEST(RenderQuality, AutoIsLowOnSoftwareRasterisersAndHighOnHardware) {
    struct Case {
        const char* renderer;
        Level autoLevel;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", Level::Low},
        {"softpipe", Level::Low},
        {"Software Rasterizer (swrast)", Level::Low},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", Level::High},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", Level::High},
        {"Mali-G78", Level::High},
        {"", Level::High},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RenderQuality::ForRenderer(c.renderer), c.autoLevel) << c.renderer;
        EXPECT_EQ(RenderQuality::Resolve(Level::Auto, c.renderer), c.autoLevel) << c.renderer;
        // A level asked for is kept, whatever the renderer.
        EXPECT_EQ(RenderQuality::Resolve(Level::Low, c.renderer), Level::Low);
        EXPECT_EQ(RenderQuality::Resolve(Level::High, c.renderer), Level::High);
    }
}

TEST(RenderQuality, TheStoredSettingReadsAsItsLevelAndAnythingElseAsAuto) {
    // Must run before SetMain below, while there is still no main store to read.
    EXPECT_EQ(RenderQuality::Wanted(), Level::Auto);  // no store at all
    auto store = SettingsStore::InMemory("a test");
    // Only a raw pointer is handed over; the local `store` keeps ownership.
    SettingsStore::SetMain(store.get());
    EXPECT_EQ(RenderQuality::Wanted(), Level::Auto);  // nothing stored
    struct Case {
        int stored;
        Level read;
    } cases[] = {{0, Level::Auto}, {1, Level::Low},   {2, Level::High},
                 {3, Level::Auto}, {-1, Level::Auto}, {1000, Level::Auto}};
    // Each pass overwrites the same key, so Wanted has to follow the store on every call; a level
    // remembered from the first read would fail at 1.
    for (const Case& c : cases) {
        store->SetInt("graphics", c.stored);
        EXPECT_EQ(RenderQuality::Wanted(), c.read) << c.stored;
    }
    RenderQuality::SetWanted(Level::High);
    // The loop left 1000 here, so 2 can only come from SetWanted, and it is the number read back
    // as High above.
    EXPECT_EQ(store->GetInt("graphics", -1), 2);
    // Cleared before `store` goes out of scope, or the main store would dangle for later tests.
    SettingsStore::SetMain(nullptr);
}

TEST(RenderQuality, ThePanelCyclesAutoLowHigh) {
    EXPECT_EQ(RenderQuality::Next(Level::Auto), Level::Low);
    EXPECT_EQ(RenderQuality::Next(Level::Low), Level::High);
    EXPECT_EQ(RenderQuality::Next(Level::High), Level::Auto);
    // STREQ compares the characters; EXPECT_EQ on C strings would compare addresses.
    EXPECT_STREQ(RenderQuality::Name(Level::Auto), "auto");
    EXPECT_STREQ(RenderQuality::Name(Level::Low), "low");
    EXPECT_STREQ(RenderQuality::Name(Level::High), "high");
}

}  // namespace
