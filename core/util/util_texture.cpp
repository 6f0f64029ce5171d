// Base64 decoding, picture decoding into sprites, and texture mirroring.
#include "core/util/util_texture.h"

#include <algorithm>
#include <cstring>

#include "engine/log/log.h"

namespace {

// The 6-bit value of a Base64 digit, or -1.
int DigitValue(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    // "=" also ends up here, so padding has to be recognised before this is called.
    return -1;
}

// Whether the texture holds the pixels its size promises; the flips read every one of them.
bool PixelsComplete(const Texture& t) {
    // The sizes are tested for being positive before the casts, which would turn a negative one
    // into a huge number. Each pixel takes four bytes.
    return t.width > 0 && t.height > 0 && t.pixels.size() == size_t(t.width) * size_t(t.height) * 4;
}

}  // namespace

namespace Util {

std::optional<std::vector<uint8_t>> DecodeBase64(std::string_view text, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<std::vector<uint8_t>> {
        if (error) *error = "Base64: " + why;
        return std::nullopt;
    };
    if (text.size() % 4 != 0) {
        return fail("length " + std::to_string(text.size()) + " is not a multiple of 4");
    }
    size_t padding = 0;
    // The length is a multiple of four here, so a text that is not empty has at least four
    // characters and `size() - 2` is in range.
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        uint32_t group = 0;
        for (size_t k = 0; k < 4; ++k) {
            char c = text[i + k];
            // Only the counted "=" at the very end stand for zero bits; one anywhere else reaches
            // DigitValue and fails.
            bool padded = last && k >= 4 - padding;
            int value = padded ? 0 : DigitValue(c);
            if (value < 0) {
                return fail("character " + std::to_string(i + k) + " ('" + std::string(1, c) +
                            "') is no Base64 digit");
            }
            group = (group << 6) | uint32_t(value);
        }
        // "TWE=" has the values 19, 22, 4 and 0, which make 0x4D6100. One padding character drops
        // the last byte, leaving 4D 61; two would leave only the first.
        out.push_back(uint8_t(group >> 16));
        if (!(last && padding == 2)) out.push_back(uint8_t(group >> 8));
        if (!(last && padding >= 1)) out.push_back(uint8_t(group));
    }
    return out;
}

std::optional<Sprite> Base64ToSprite(std::string_view nBase64String) {
    if (nBase64String.empty()) return std::nullopt;
    std::string error;
    std::optional<std::vector<uint8_t>> bytes = DecodeBase64(nBase64String, &error);
    std::shared_ptr<Texture> texture;
    // Decoding the picture reports into the same `error`, so the single check below logs whichever
    // step failed.
    if (bytes) texture = Texture::Decode(*bytes, "Base64 picture", &error);
    if (!texture) {
        Log::Error("FromBase64String编译出错！ e:" + error);
        return std::nullopt;
    }
    Sprite sprite;
    // The size must be read before the next line moves the texture pointer away.
    sprite.rect = {0, 0, float(texture->width), float(texture->height)};
    sprite.texture = std::move(texture);
    return sprite;
}

Texture VerticalFlipTexture(const Texture& texture) {
    // The copy brings along size and name. Rows are read from the untouched source, so none is
    // overwritten before it is used.
    Texture flipped = texture;
    // Incomplete pixel data gives back a plain, unflipped copy, because the loop would read past
    // the end.
    if (!PixelsComplete(texture)) return flipped;
    size_t row = size_t(texture.width) * 4;
    for (int y = 0; y < texture.height; ++y) {
        // With height 3, row 0 comes from row 2, row 1 from itself and row 2 from row 0.
        std::memcpy(&flipped.pixels[size_t(y) * row],
                    &texture.pixels[size_t(texture.height - 1 - y) * row], row);
    }
    return flipped;
}

Texture HorizontalFlipTexture(const Texture& texture) {
    Texture flipped = texture;
    if (!PixelsComplete(texture)) return flipped;
    for (int y = 0; y < texture.height; ++y) {
        for (int x = 0; x < texture.width; ++x) {
            size_t to = (size_t(y) * size_t(texture.width) + size_t(x)) * 4;
            // With width 4, column 0 comes from column 3. Whole pixels of four bytes are moved, so
            // the channel order inside each stays the same.
            size_t from = (size_t(y) * size_t(texture.width) + size_t(texture.width - 1 - x)) * 4;
            std::memcpy(&flipped.pixels[to], &texture.pixels[from], 4);
        }
    }
    return flipped;
}

}  // namespace Util
