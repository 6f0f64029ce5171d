// Axis-aligned rectangle: position of the lower-left corner and size (y up).
#pragma once

#include "engine/math/vec.h"

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    bool operator==(const Rect&) const = default;

    Vec2 Min() const { return {x, y}; }
    Vec2 Max() const { return {x + width, y + height}; }
    Vec2 Size() const { return {width, height}; }
    Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Edges included, so a point on the border of two touching rectangles is in both.
    bool Contains(Vec2 p) const {
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
    static Rect MinMax(Vec2 min, Vec2 max) { return {min.x, min.y, max.x - min.x, max.y - min.y}; }
};
