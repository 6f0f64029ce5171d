// Comparing points and directions component by component, within a tolerance.
#pragma once

#include <gtest/gtest.h>

#include "engine/math/vec.h"

inline void ExpectNear(Vec3 a, Vec3 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
