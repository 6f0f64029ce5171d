// Pictures from Base64 text (decoded by engine/io/base64.h) and texture mirroring.
#include "core/util/util_texture.h"

#include <algorithm>
#include <cstring>

#include "engine/io/base64.h"
#include "engine/log/log.h"

namespace {

// Whether the texture holds the pixels its size promises; the flips read every one of them.
bool PixelsComplete(const Texture& t) {
    // The sizes are tested for being positive before the casts, which would turn a negative one
    // into a huge number. Each pixel takes four bytes.
    return t.width > 0 && t.height > 0 && t.pixels.size() == size_t(t.width) * size_t(t.height) * 4;
}

}  // namespace

namespace Util {

std::optional<Sprite> Base64ToSprite(std::string_view nBase64String) {
    if (nBase64String.empty()) return std::nullopt;
    std::string error;
    std::optional<std::vector<uint8_t>> bytes = Base64::Decode(nBase64String, Base64::Alphabet::Standard, &error);
    std::shared_ptr<Texture> texture;
    if (bytes) texture = Texture::Decode(*bytes, "Base64 picture", &error);
    if (!texture) {
        Log::Error("FromBase64String编译出错！ e:" + error);
        return std::nullopt;
    }
    Sprite sprite;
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
