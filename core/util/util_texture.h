// Pictures from Base64 text, and mirrored copies of textures.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/rect.h"
#include "engine/render/texture.h"

// A drawable part of a texture: which pixels, the point it turns and is placed about (fractions
// of `rect`), and how many pixels make one world unit.
struct Sprite {
    std::shared_ptr<Texture> texture;
    Rect rect;  // in pixels, from the bottom left
    Vec2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100;
};

namespace Util {


// A sprite over the whole picture the Base64 text encodes (PNG or JPEG), pivot in the middle.
// Empty text gives nothing; text that is no Base64 or no picture logs an error and gives
// nothing.
std::optional<Sprite> Base64ToSprite(std::string_view nBase64String);

// New textures of the same size and name: rows reversed (row y is source row height-1-y), or
// columns reversed (column x is source column width-1-x).
Texture VerticalFlipTexture(const Texture& texture);
Texture HorizontalFlipTexture(const Texture& texture);

}  // namespace Util
