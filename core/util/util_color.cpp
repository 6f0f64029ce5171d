// Colour codes.
#include "core/util/util_color.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "core/util/util_convert.h"

namespace Util {

int ColorToInt(Color32 color) {
    // Red 255, green 128, blue 0 gives 16711680 + 32768 + 0 = 16744448, which is 0xFF8000.
    return color.r * 65536 + color.g * 256 + color.b;
}

Color ToColor(std::string_view colorStr) {
    if (colorStr.empty()) return Color::Black();
    uint32_t v = 0;
    const char* end = colorStr.data() + colorStr.size();
    auto [stop, ec] = std::from_chars(colorStr.data(), end, v, 16);
    // Parsing must reach the end: "12G" stops at the G and "0xFF" at the x, so both throw.
    if (ec != std::errc() || stop != end)
        throw ConversionError("ToColor: '" + std::string(colorStr) +
                              "' is not a hexadecimal colour code of at most 8 digits");
    // Short codes fill from blue, so "80" is blue 128/255.
    auto channel = [&](int shift) { return float((v >> shift) & 0xff) / 255.0f; };
    return Color(channel(16), channel(8), channel(0), 1);
}

}  // namespace Util
