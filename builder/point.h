// The coordinate of one cell of the town builder's grid: X is world x, Y is world z.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

struct Point {
    int32_t X = 0;  // column; world x of the cell centre
    int32_t Y = 0;  // row; world z of the cell centre

    constexpr Point() = default;
    constexpr Point(int32_t x, int32_t y) : X(x), Y(y) {}

    bool operator==(const Point&) const = default;

    // X * 7907 + Y + 664293005, wrapping in signed 32 bits.
    constexpr int32_t GetHashCode() const {
        return int32_t(uint32_t(X) * 7907u + uint32_t(Y) + 664293005u);
    }
    // "P(3, -1)".
    std::string ToString() const;
};

std::ostream& operator<<(std::ostream& out, Point p);

template <>
struct std::hash<Point> {
    size_t operator()(Point p) const noexcept { return size_t(uint32_t(p.GetHashCode())); }
};
