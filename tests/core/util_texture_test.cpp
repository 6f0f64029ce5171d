#include "core/util/util_texture.h"

#include <gtest/gtest.h>

#include "engine/io/base64.h"
#include "engine/log/log.h"

namespace {

// A texture whose pixel at (x, y) has red = x, green = y, blue = 10 * y + x.
Texture Numbered(int width, int height) {
    Texture t;
    t.name = "numbered";
    t.width = width;
    t.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Four bytes per pixel, row after row. Blue values are unique as long as the width is
            // at most 10 and no value passes 255.
            t.pixels.insert(t.pixels.end(),
                            {uint8_t(x), uint8_t(y), uint8_t(10 * y + x), uint8_t(255)});
        }
    }
    return t;
}

// Blue values row by row, bottom row first.
std::vector<int> Blues(const Texture& t) {
    std::vector<int> out;
    // Blue is the third byte of each four-byte pixel, hence the start at 2 and the step of 4.
    for (size_t i = 2; i < t.pixels.size(); i += 4) out.push_back(t.pixels[i]);
    return out;
}

std::string EncodeBase64(const std::vector<uint8_t>& bytes) {
    return Base64::Encode(bytes, Base64::Alphabet::Standard);
}

// A 3 x 2 PNG: top row red, green, blue; bottom row white, black, half-transparent grey.
// (written once with a PNG encoder and kept as text here).
std::vector<uint8_t> SmallPng() {
    return *Base64::Decode(
        "iVBORw0KGgoAAAANSUhEUgAAAAMAAAACCAYAAACddGYaAAAAGUlEQVR42mP4z8DwHwwZ/gNJIGAAshqAAACleQz2"
        "bvw1ngAAAABJRU5ErkJggg==",
        Base64::Alphabet::Standard);
}

}  // namespace

TEST(UtilTexture, FlipsMirrorRowsOrColumnsAndKeepSizeAndSource) {
    Texture source = Numbered(3, 2);
    // Bottom row 0 1 2, top row 10 11 12.
    ASSERT_EQ(Blues(source), (std::vector<int>{0, 1, 2, 10, 11, 12}));

    Texture vertical = Util::VerticalFlipTexture(source);
    EXPECT_EQ(vertical.width, 3);
    EXPECT_EQ(vertical.height, 2);
    // Rows swap places while the order inside each row stays the same.
    EXPECT_EQ(Blues(vertical), (std::vector<int>{10, 11, 12, 0, 1, 2}));

    Texture horizontal = Util::HorizontalFlipTexture(source);
    EXPECT_EQ(horizontal.width, 3);
    EXPECT_EQ(horizontal.height, 2);
    EXPECT_EQ(Blues(horizontal), (std::vector<int>{2, 1, 0, 12, 11, 10}));
    // Whole pixels move, not just one channel.
    EXPECT_EQ(horizontal.GetPixel(0, 1), source.GetPixel(2, 1));

    EXPECT_EQ(Blues(source), (std::vector<int>{0, 1, 2, 10, 11, 12}));
    EXPECT_EQ(Blues(Util::VerticalFlipTexture(vertical)), Blues(source));
}

TEST(UtilTexture, FlipsOfATextureWithoutAllItsPixelsCopyItUnchanged) {
    Texture broken = Numbered(3, 2);
    // Eight bytes are two pixels where 3 x 2 needs 24 bytes; flipping by width and height alone
    // would read past the end.
    broken.pixels.resize(8);  // fewer bytes than 3 x 2 pixels
    EXPECT_EQ(Util::VerticalFlipTexture(broken).pixels, broken.pixels);
    EXPECT_EQ(Util::HorizontalFlipTexture(broken).pixels, broken.pixels);
}

TEST(UtilTexture, Base64ToSpriteCoversTheWholePicture) {
    std::vector<uint8_t> png = SmallPng();
    ASSERT_FALSE(png.empty());
    LogCapture log;
    std::optional<Sprite> sprite = Util::Base64ToSprite(EncodeBase64(png));
    ASSERT_TRUE(sprite);
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
    ASSERT_TRUE(sprite->texture);
    EXPECT_EQ(sprite->texture->width, 3);
    EXPECT_EQ(sprite->texture->height, 2);
    // The rectangle spans the whole texture in pixels, and the pivot of 0.5, 0.5 is its centre.
    EXPECT_EQ(sprite->rect, Rect(0, 0, 3, 2));
    EXPECT_EQ(sprite->pivot, Vec2(0.5f, 0.5f));
    EXPECT_EQ(sprite->pixelsPerUnit, 100);
    // Row 1 (the top) is the PNG's first row.
    EXPECT_EQ(sprite->texture->GetPixel(2, 1), Color(0, 0, 1, 1));
    EXPECT_EQ(sprite->texture->GetPixel(0, 0), Color(1, 1, 1, 1));
    // The stored alpha byte 128 becomes about 0.502 as a float, so it is compared with a
    // tolerance.
    EXPECT_NEAR(sprite->texture->GetPixel(2, 0).a, 128 / 255.0f, 1e-6);
}

TEST(UtilTexture, Base64ToSpriteGivesNothingForEmptyBadOrNonPictureText) {
    {
        LogCapture log;
        EXPECT_FALSE(Util::Base64ToSprite(""));
        EXPECT_TRUE(log.Lines().empty());  // nothing to report
    }
    struct Case {
        std::string text;
        const char* reason;
    };
    std::string png = EncodeBase64(SmallPng());
    const Case cases[] = {
        {"not base64!", "Base64"},
        {EncodeBase64({'h', 'e', 'l', 'l', 'o', '!'}), "not a picture"},
        {png.substr(0, png.size() / 2 / 4 * 4), "texture"},  // a cut-off PNG
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps the count of one error from including earlier cases.
        LogCapture log;
        EXPECT_FALSE(Util::Base64ToSprite(c.text)) << c.text;
        std::vector<std::string> errors = log.Texts(LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u) << c.text;
        EXPECT_EQ(errors[0].rfind("FromBase64String编译出错！ e:", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
    }
}
