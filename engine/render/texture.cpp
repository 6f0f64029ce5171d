// Picture decoding through stb_image, and pixel reads.
#include "engine/render/texture.h"

#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cstring>

// Turns encoded picture bytes into RGBA pixels and reads single pixels back as colors from 0 to 1.
// Decode checks the size in the header, decodes, then copies the rows in reverse order; GetPixel
// indexes that same bottom-first layout.
Color Texture::GetPixel(int x, int y) const {
    if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height) * 4) {
        return Color::Clear();
    }
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    const uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

std::shared_ptr<Texture> Texture::Decode(const std::vector<uint8_t>& bytes, const std::string& name,
                                         std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<Texture> {
        if (error) *error = "texture: " + name + ": " + why;
        return nullptr;
    };
    if (bytes.empty()) return fail("no bytes to decode");
    // stb takes the length as an int, so a larger size would not survive the cast below.
    if (bytes.size() > size_t(INT_MAX)) return fail("too many bytes to decode");
    int length = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    // The size is read first so that a small file cannot make us allocate a huge picture.
    if (!stbi_info_from_memory(bytes.data(), length, &w, &h, &channels)) {
        return fail(std::string("not a picture: ") + stbi_failure_reason());
    }
    // Dividing avoids a product that could overflow: h = 8192 leaves room for w up to 2048.
    if (w <= 0 || h <= 0 || size_t(w) > MaxPixels / size_t(h)) {
        return fail(std::to_string(w) + "x" + std::to_string(h) + " is larger than " +
                    std::to_string(MaxPixels) + " pixels");
    }
    // The final 4 asks for RGBA whatever the file holds; channels still reports the file's own
    // count.
    stbi_uc* decoded = stbi_load_from_memory(bytes.data(), length, &w, &h, &channels, 4);
    if (!decoded) return fail(std::string("cannot decode: ") + stbi_failure_reason());

    auto texture = std::make_shared<Texture>();
    texture->name = name;
    texture->width = w;
    texture->height = h;
    size_t row = size_t(w) * 4;
    texture->pixels.resize(row * size_t(h));
    // stb hands rows from the top; ours start at the bottom.
    for (int y = 0; y < h; ++y) {
        // With h = 3, decoded row 0 lands in row 2 and row 2 in row 0.
        std::memcpy(&texture->pixels[size_t(h - 1 - y) * row], decoded + size_t(y) * row, row);
    }
    stbi_image_free(decoded);
    return texture;
}
