/*
 * Pins down the conventions of RoundToInt and Quat that callers depend on: how ties round, which
 * way a positive angle turns, and the order of Euler turns.
 */
#include <gtest/gtest.h>

#include "engine/math/vec.h"

TEST(RoundToInt, SendsHalvesToTheEvenNeighbour) {
    struct Case {
        float in;
        int out;
    };
    for (Case c : {Case{0.5f, 0},
                   {1.5f, 2},
                   {2.5f, 2},
                   {-0.5f, 0},
                   {3.5f, 4},
                   {-1.5f, -2},
                   {2.4f, 2},
                   {2.6f, 3}}) {
        EXPECT_EQ(RoundToInt(c.in), c.out) << c.in;
    }
}

TEST(Quat, PositiveTurnAboutUpCarriesRightTowardMinusZ) {
    // Angles are in degrees and turns are right-handed: 90 about y takes (1, 0, 0) to (0, 0, -1).
    Vec3 r = Quat::AngleAxis(90, {0, 1, 0}) * Vec3{1, 0, 0};
    EXPECT_NEAR(r.x, 0, 1e-5);
    EXPECT_NEAR(r.z, -1, 1e-5);
}

TEST(Quat, EulerAppliesZThenXThenY) {
    Quat q = Quat::Euler(30, 60, 45);
    // The rightmost factor acts on a vector first, so z turns by 45, then x by 30, then y by 60.
    Quat expected = Quat::AngleAxis(60, {0, 1, 0}) * Quat::AngleAxis(30, {1, 0, 0}) *
                    Quat::AngleAxis(45, {0, 0, 1});
    EXPECT_TRUE(q == expected);
    Vec3 e = q.EulerAngles();
    EXPECT_NEAR(e.x, 30, 1e-3);
    EXPECT_NEAR(e.y, 60, 1e-3);
    EXPECT_NEAR(e.z, 45, 1e-3);
}

TEST(Quat, LookRotationPointsForwardAlongTheDirection) {
    for (Vec3 d : {Vec3{1, 0, 0}, Vec3{0, 0, -1}, Vec3{1, 2, 3}, Vec3{-3, 0, 0.5f}}) {
        Vec3 f = Quat::LookRotation(d) * Vec3{0, 0, 1};
        Vec3 n = d.Normalized();
        EXPECT_NEAR(f.x, n.x, 1e-5);
        EXPECT_NEAR(f.y, n.y, 1e-5);
        EXPECT_NEAR(f.z, n.z, 1e-5);
    }
}
