// A colour of four bytes (red, green, blue, opacity), as pictures and colour codes store it.
#pragma once

#include <cstdint>

struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr Color32() = default;
    constexpr Color32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_ = 255)
        : r(r_), g(g_), b(b_), a(a_) {}
    bool operator==(const Color32&) const = default;
};
