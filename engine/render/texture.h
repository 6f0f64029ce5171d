// Pictures as the engine holds them: RGBA8 pixels that code can read, decoded with stb_image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/vec.h"

struct Texture {
    // Larger pictures are refused before they are decoded (a phone's usual texture limit).
    static constexpr size_t MaxPixels = size_t{4096} * 4096;

    std::string name;
    int width = 0;   // pixels
    int height = 0;  // pixels
    // 4 bytes a pixel, width * height * 4 bytes, the bottom row first (as GL uploads them).
    std::vector<uint8_t> pixels;

    // The pixel at column x and row y, counted from the bottom left; coordinates outside the
    // picture read the nearest edge pixel. A texture without pixels reads clear.
    Color GetPixel(int x, int y) const;

    // Decodes encoded picture bytes. Returns null, with the reason (naming `name`) in `error`
    // when given, for bytes that are no picture or a picture larger than MaxPixels.
    static std::shared_ptr<Texture> Decode(const std::vector<uint8_t>& bytes,
                                           const std::string& name, std::string* error);
};
