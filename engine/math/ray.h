// A half-line from an origin along a unit direction (camera rays, physics casts).
#pragma once

#include "engine/math/vec.h"

struct Ray {
    Vec3 origin;
    Vec3 direction{0, 0, 1};  // unit length
    constexpr Ray() = default;
    Ray(Vec3 o, Vec3 d) : origin(o), direction(d.Normalized()) {}
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};
