/*
 * Checks texture flips, Base64 decoding and the step from Base64 text to a sprite, using pictures
 * built in memory. Numbered textures make each pixel recognisable, so a flip can be read off as a
 * list of blue values. For sprites, a tiny PNG is encoded by stb and then by a local Base64
 * encoder, which keeps the decoder under test out of its own input. Rows are stored bottom first
 * in a Texture but top first in the PNG, so the sprite test also covers that turn.
 */
#include "core/util/util_texture.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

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
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Three bytes form one 24-bit group, cut into four 6-bit digits from the top. "Man" is 4D
        // 61 6E, which gives 19, 22, 5 and 46, written "TWFu".
        uint32_t group = uint32_t(bytes[i]) << 16;
        if (i + 1 < bytes.size()) group |= uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) group |= bytes[i + 2];
        out += digits[(group >> 18) & 63];
        out += digits[(group >> 12) & 63];
        // Missing input bytes become padding: one leftover byte ends in "==", two end in "=". For
        // "M" alone the result is "TQ==".
        out += i + 1 < bytes.size() ? digits[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[group & 63] : '=';
    }
    return out;
}

// A 3 x 2 PNG: top row red, green, blue; bottom row white, black, half-transparent grey.
std::vector<uint8_t> SmallPng() {
    // Six RGBA pixels, three to a row. The two rows have different colours, so an upside-down
    // result would be noticed.
    const uint8_t rgba[] = {255, 0,   0,   255, 0, 255, 0, 255, 0,   0,   255, 255,
                            255, 255, 255, 255, 0, 0,   0, 255, 128, 128, 128, 128};
    std::vector<uint8_t> png;
    // stb may hand over the encoded data in pieces, so the callback appends. It captures nothing,
    // as a C function pointer requires, and reaches the vector through the context argument.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<uint8_t>*>(context);
            auto* p = static_cast<uint8_t*>(data);
            out->insert(out->end(), p, p + size);
        },
        &png, 3, 2, 4, rgba, 3 * 4);
    return png;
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

TEST(UtilTexture, DecodeBase64ReadsStandardTextWithPadding) {
    struct Case {
        const char* text;
        std::string bytes;
    };
    const Case cases[] = {
        {"", ""},      {"TWFu", "Man"},      {"TWE=", "Ma"},
        {"TQ==", "M"}, {"+/8=", "\xfb\xff"}, {"AAECAw==", std::string("\0\1\2\3", 4)},
    };
    for (const Case& c : cases) {
        std::optional<std::vector<uint8_t>> decoded = Util::DecodeBase64(c.text, nullptr);
        // Empty text must give an engaged optional holding no bytes, which is different from a
        // refusal. The null error pointer shows that the message is optional.
        ASSERT_TRUE(decoded) << c.text;
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), c.bytes) << c.text;
    }
}

TEST(UtilTexture, DecodeBase64RefusesMalformedText) {
    // The rows cover lengths that aren't a multiple of four, padding in the wrong place or in
    // excess, white space, and the URL-safe digits - and _.
    for (const char* text :
         {"TWF", "TWFuT", "TW=u", "=AAA", "TQ=A", "A===", "TW Fu", "TWF\n", "TW-_", "TWFu===="}) {
        std::string error;
        EXPECT_FALSE(Util::DecodeBase64(text, &error)) << text;
        EXPECT_NE(error.find("Base64"), std::string::npos) << text;
    }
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
