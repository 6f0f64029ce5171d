// Where the guidance marker goes: over a target on screen, pointing down; at the edge toward
// one off screen (or behind the camera); never over the bike.
#include "ui/target_marker.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float Aspect = 16.0f / 9, Margin = 0.07f, Top = 0.17f, Clear = 0.1f;

bool OnTheEdge(Vec2 at) {
    float mx = Margin / Aspect;
    return std::fabs(at.x - mx) < 1e-4f || std::fabs(at.x - (1 - mx)) < 1e-4f ||
           std::fabs(at.y - Margin) < 1e-4f || std::fabs(at.y - (1 - Top)) < 1e-4f;
}

float Along(Vec2 a, Vec2 b) {
    return (a.x * b.x + a.y * b.y) / (a.Length() * b.Length());
}

TEST(TargetMarker, SitsOverATargetOnScreenAndAtTheEdgeTowardOneOffIt) {
    struct Case {
        const char* what;
        Vec3 target;  // viewport x, y and depth
        bool onScreen;
        Vec2 toward;  // screen direction the marker points in
    };
    const Case cases[] = {
        {"on screen", {0.3f, 0.6f, 20}, true, {0, -1}},
        {"off to the right", {1.6f, 0.5f, 20}, false, {1, 0}},
        {"off the top left", {-0.4f, 1.5f, 20}, false, {-0.9f * Aspect, 1}},
        {"below", {0.5f, -0.8f, 20}, false, {0, -1}},
        {"behind the camera, seen mirrored", {0.2f, 0.9f, -5}, false, {0.3f * Aspect, -0.4f}},
        {"under the top band", {0.5f, 0.95f, 20}, false, {0, 1}},
    };
    Vec2 bike{0.5f, 0.3f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = TargetMarker::Place(c.target, bike, Aspect, Margin, Top, Clear);
        EXPECT_EQ(p.onScreen, c.onScreen);
        EXPECT_GT(Along(p.pointing, c.toward), 0.99f);
        if (c.onScreen) {
            EXPECT_NEAR(p.at.x, c.target.x, 1e-5f);
            EXPECT_NEAR(p.at.y, c.target.y, 1e-5f);
        } else {
            EXPECT_TRUE(OnTheEdge(p.at)) << p.at.x << "," << p.at.y;
            // The marker lies from the centre the way it points.
            EXPECT_GT(Along({(p.at.x - 0.5f) * Aspect, p.at.y - 0.5f}, p.pointing), 0.99f);
        }
    }
}

TEST(TargetMarker, KeepsClearOfTheBike) {
    struct Case {
        const char* what;
        Vec3 target;
        Vec2 bike;
    };
    const Case cases[] = {
        {"target right over the bike", {0.5f, 0.5f, 20}, {0.5f, 0.5f}},
        {"edge marker beside the bike at the right edge", {1.5f, 0.5f, 20}, {0.95f, 0.5f}},
        {"edge marker beside the bike at the bottom", {0.5f, -1, 20}, {0.5f, 0.08f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = TargetMarker::Place(c.target, c.bike, Aspect, Margin, Top, Clear);
        Vec2 gap{(p.at.x - c.bike.x) * Aspect, p.at.y - c.bike.y};
        EXPECT_GE(gap.Length(), Clear * 0.99f);
    }
}

// The minimap stands in the top right corner: an edge marker that would fall on it goes past
// it along its edge, below it on the right edge and beside it on the top one.
TEST(TargetMarker, GoesPastAPanelAtTheEdge) {
    const Rect map{0.76f, 0.58f, 0.22f, 0.38f};
    float mx = Margin / Aspect;
    struct Case {
        const char* what;
        Vec3 target;
        bool rightEdge;  // otherwise the top edge
    };
    const Case cases[] = {
        {"off to the right, level with the map", {1.6f, 0.7f, 20}, true},
        {"off the top right, over the map", {1.55f, 1.49f, 20}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto plain = TargetMarker::Place(c.target, {0.5f, 0.3f}, Aspect, Margin, Top, Clear);
        auto p = TargetMarker::Place(c.target, {0.5f, 0.3f}, Aspect, Margin, Top, Clear, &map);
        // Without the panel it would stand on it.
        EXPECT_TRUE(plain.at.x > map.x && plain.at.y > map.y) << plain.at.x << "," << plain.at.y;
        EXPECT_TRUE(OnTheEdge(p.at)) << p.at.x << "," << p.at.y;
        EXPECT_GT(Along(p.pointing, plain.pointing), 0.9999f);
        if (c.rightEdge)
            EXPECT_NEAR(p.at.y, map.y - Margin, 1e-5f);
        else
            EXPECT_NEAR(p.at.x, map.x - mx, 1e-5f);
    }
    // Away from the panel nothing changes.
    auto left = TargetMarker::Place({-0.6f, 0.7f, 20}, {0.5f, 0.3f}, Aspect, Margin, Top, Clear, &map);
    auto same = TargetMarker::Place({-0.6f, 0.7f, 20}, {0.5f, 0.3f}, Aspect, Margin, Top, Clear);
    EXPECT_EQ(left.at, same.at);
}

// A camera near overhead sees points high over the target far out toward the picture's edge;
// when the target itself is in the picture the marker aims at the highest point over it still
// in, instead of pointing from the edge at a target the player can see.
TEST(TargetMarker, AimsLowerWhenThePointOverAVisibleTargetIsBeyondTheEdge) {
    // Height shifts a point to the right on screen: one unit up reads as one unit along x.
    auto toViewport = [](Vec3 p) { return Vec3{0.5f + (p.x + p.y) / 20, 0.5f, 10}; };
    float right = 1 - Margin / Aspect;  // where the marker's room ends on the right
    struct Case {
        const char* what;
        float x;       // the target's origin
        float height;  // the aim expected
    };
    const Case cases[] = {
        {"both in the picture", -8, 9},
        {"the point above beyond the edge", 5, (right - 0.5f) * 20 - 5},
        {"the target itself beyond the edge: the edge marker points at it", 15, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float aim = TargetMarker::AimHeight(toViewport, {c.x, 0, 0}, 9, Aspect, Margin, Top);
        EXPECT_NEAR(aim, c.height, 1e-3f);
    }
}

}  // namespace
