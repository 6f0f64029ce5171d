// Colours to and from 0xRRGGBB codes.
#pragma once

#include <string_view>

#include "engine/math/color32.h"
#include "engine/math/vec.h"

namespace Util {

// red * 65536 + green * 256 + blue; the opacity is dropped.
int ColorToInt(Color32 color);
// "FF8000" -> (1, 128/255, 0, 1): hexadecimal digits only, no prefix, at most
// 8; bits 16-23 red, 8-15 green, 0-7 blue; always opaque. The empty text is
// opaque black. Throws ConversionError for anything else.
Color ToColor(std::string_view colorStr);

}  // namespace Util
