/*
 * Checks the two directions between colours and 24-bit RGB codes, first each by itself and then as
 * a round trip through hex text.
 */
#include "core/util/util_color.h"

#include <gtest/gtest.h>

#include "core/util/util_convert.h"

TEST(UtilColor, ColorToIntPacksRedGreenBlueAndDropsOpacity) {
    // 1179648 + 13312 + 86 = 1193046, which is 0x123456.
    EXPECT_EQ(Util::ColorToInt(Color32(18, 52, 86, 120)), 18 * 65536 + 52 * 256 + 86);
    EXPECT_EQ(Util::ColorToInt(Color32(18, 52, 86, 0)), 0x123456);
    EXPECT_EQ(Util::ColorToInt(Color32(255, 255, 255, 255)), 0xFFFFFF);
    EXPECT_EQ(Util::ColorToInt(Color32(0, 0, 0, 255)), 0);
}

TEST(UtilColor, ToColorReadsHexCodes) {
    struct Case {
        const char* text;
        Color out;
    };
    // Short text fills the low digits, so "FF" is blue alone, and empty text counts as zero,
    // opaque black.
    const Case cases[] = {
        {"FF8000", Color(1, 128 / 255.0f, 0, 1)},
        {"ff8000", Color(1, 128 / 255.0f, 0, 1)},
        {"", Color(0, 0, 0, 1)},
        {"123456", Color(18 / 255.0f, 52 / 255.0f, 86 / 255.0f, 1)},
        {"FF", Color(0, 0, 1, 1)},
        {"80FFFFFF", Color(1, 1, 1, 1)},  // bits above 23 are not a channel
    };
    for (const Case& c : cases) EXPECT_EQ(Util::ToColor(c.text), c.out) << c.text;

    for (const char* bad : {"0x12", "GG", " FF", "FF ", "-1", "#FF8000", "123456789"})
        EXPECT_THROW(Util::ToColor(bad), Util::ConversionError) << bad;
}

TEST(UtilColor, CodesRoundTrip) {
    for (int code : {0x000000, 0x123456, 0xABCDEF, 0xFFFFFF}) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%06X", code);
        Color c = Util::ToColor(hex);
        // Adding 0.5 before the cast rounds to the nearest byte; a channel that comes back as
        // 85.99 would otherwise become 85.
        Color32 bytes(uint8_t(c.r * 255 + 0.5f), uint8_t(c.g * 255 + 0.5f),
                      uint8_t(c.b * 255 + 0.5f));
        EXPECT_EQ(Util::ColorToInt(bytes), code) << hex;
    }
}
