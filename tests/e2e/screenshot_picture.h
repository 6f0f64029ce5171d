// A screenshot the program wrote, read back as RGB rows for the drawing tests: mean colour,
// brightness and colour spread of boxes of it.
#pragma once

#include <stb_image.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Screenshots {

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;  // the top row first, as PNG stores it

    // Mean colour of the box [x0, x1) x [y0, y1), y counted from the top.
    std::array<double, 3> Mean(int x0, int y0, int x1, int y1) const {
        std::array<double, 3> sum{};
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                for (int c = 0; c < 3; ++c) sum[size_t(c)] += rgb[(size_t(y) * width + x) * 3 + c];
        double n = double(x1 - x0) * double(y1 - y0) * 255.0;
        return {sum[0] / n, sum[1] / n, sum[2] / n};
    }
    // Distinct colours in a box, and the share of the box the most common one covers.
    std::pair<size_t, double> Spread(int x0, int y0, int x1, int y1) const {
        std::unordered_map<uint32_t, size_t> counts;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const unsigned char* p = &rgb[(size_t(y) * width + x) * 3];
                ++counts[uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]];
            }
        size_t most = 0;
        for (auto& [colour, n] : counts) most = std::max(most, n);
        return {counts.size(), double(most) / (double(x1 - x0) * double(y1 - y0))};
    }
    // Mean brightness 0..1 of the box [x0, x1) x [y0, y1), y from the top.
    double Brightness(int x0, int y0, int x1, int y1) const {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                for (int c = 0; c < 3; ++c) sum += rgb[(size_t(y) * width + x) * 3 + c];
        return sum / (double(x1 - x0) * double(y1 - y0) * 3 * 255);
    }
};

inline Picture LoadPicture(const std::string& file) {
    Picture p;
    int channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &p.width, &p.height, &channels, 3);
    if (!data) return p;
    p.rgb.assign(data, data + size_t(p.width) * p.height * 3);
    stbi_image_free(data);
    return p;
}

}  // namespace Screenshots
