// Pictures decoded into textures: pixel layout, edge reads and refused input.
#include "engine/render/texture.h"

#include <gtest/gtest.h>

#include "tests/engine/local_http_server.h"

using namespace webtest;

namespace {

// Encodes a small known image to PNG, decodes it again and checks the name, size, row order and
// pixel reads, then feeds the decoder input it must refuse. Both tests go through the same Decode
// call: success gives a texture, failure gives null and an error string holding the source and the
// reason.
std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

TEST(Texture, DecodesAPictureWithRowsFromTheBottomAndClampedReads) {
    std::string error;
    auto texture = Texture::Decode(Bytes(EncodePng(TestPixels(), 3, 2)), "shop.png", &error);
    ASSERT_TRUE(texture) << error;
    EXPECT_EQ(texture->name, "shop.png");
    EXPECT_EQ(texture->width, 3);
    EXPECT_EQ(texture->height, 2);
    const std::vector<uint8_t> pixels = TestPixels();
    // Stored bottom row (white, black, grey) first, then the top row (red, green, blue).
    std::vector<uint8_t> bottomFirst(pixels.begin() + 12, pixels.end());
    // A row is 3 pixels of 4 bytes, so byte 12 starts the second encoded row; swapping the halves
    // gives the stored order.
    bottomFirst.insert(bottomFirst.end(), pixels.begin(), pixels.begin() + 12);
    EXPECT_EQ(texture->pixels, bottomFirst);

    const Color red(1, 0, 0, 1), blue(0, 0, 1, 1), white(1, 1, 1, 1);
    struct Case {
        int x, y;
        Color color;
    };
    // Row 1 is the top. Coordinates out of range take the nearest edge pixel: (-5, 9) reads as (0,
    // 1), which is red.
    for (Case c : {Case{0, 1, red},
                   {2, 1, blue},
                   {0, 0, white},
                   {-5, 9, red},
                   {7, 1, blue},
                   {-1, -1, white}}) {
        EXPECT_EQ(texture->GetPixel(c.x, c.y), c.color) << c.x << "," << c.y;
    }
    EXPECT_EQ(texture->GetPixel(2, 0),
              Color(128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 64 / 255.0f));
}

// A PNG header claiming a size, with no pixel data behind it.
std::vector<uint8_t> PngHeader(uint32_t width, uint32_t height) {
    std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                              0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    for (uint32_t v : {width, height}) {
        // PNG stores sizes with the high byte first: 5000 is written 00 00 13 88.
        for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(v >> shift));
    }
    for (uint8_t v : {8, 6, 0, 0, 0, 0, 0, 0, 0}) b.push_back(v);  // RGBA8, then a CRC
    return b;
}

TEST(Texture, RefusesBytesThatAreNoPictureOrTooLargeNamingTheSource) {
    struct Case {
        std::vector<uint8_t> bytes;
        const char* errorPart;
    };
    // 5000x4000 must be refused from the header alone, as no pixels follow it.
    for (const Case& c : {Case{{}, "no bytes"},
                          {Bytes("<html>not found</html>"), "not a picture"},
                          {PngHeader(5000, 4000), "5000x4000 is larger than"}}) {
        std::string error;
        EXPECT_EQ(Texture::Decode(c.bytes, "http://host/a.png", &error), nullptr);
        EXPECT_NE(error.find("texture: http://host/a.png: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
}

}  // namespace
