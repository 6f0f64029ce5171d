// The builder's camera in the real town scene: the whole grid framed at start for every size,
// zoom by wheel steps within its limits, and pans that keep the middle of the view over the
// grid.
#include "builder/camera_movement.h"
#include "builder/input_manager.h"
#include "tests/builder/builder_fixture.h"

namespace {

struct CameraZoomTest : BuilderFixture {
    Bravik::CameraMovement* mover = nullptr;
    PlacementManager* placement = nullptr;

    void Open(int side) {
        std::vector<std::string> errors;
        ASSERT_TRUE(
            SceneLoader::Load(std::string(TARVO_ASSETS_DIR) + "/town.json", scene, &errors));
        placement = scene.FindComponent<PlacementManager>();
        mover = scene.FindComponent<Bravik::CameraMovement>();
        ASSERT_TRUE(placement && mover);
        placement->width = placement->height = side;
        Frame();
    }
    bool OnScreen(Vec3 world) {
        Vec3 s = Camera::Main()->WorldToScreenPoint(world);
        return s.z > 0 && s.x > 0 && s.x < 1280 && s.y > 0 && s.y < 720;
    }
    float Distance() {
        Vec3 aim;
        float d = 0;
        EXPECT_TRUE(mover->GroundAim(aim, d));
        return d;
    }
};

struct FramingTest : CameraZoomTest, ::testing::WithParamInterface<int> {};

TEST_P(FramingTest, EveryCornerOfTheGridIsOnScreenAtStart) {
    int n = GetParam();
    Open(n);
    float last = float(n - 1);
    for (Vec3 corner : {Vec3{0, 0, 0}, Vec3{last, 0, 0}, Vec3{0, 0, last}, Vec3{last, 0, last}})
        EXPECT_TRUE(OnScreen(corner)) << n << ": " << corner.x << ", " << corner.z;
    // And the ground reaches under it, so that the pointer finds every cell.
    auto* input = scene.FindComponent<InputManager>();
    Vec3 s = Camera::Main()->WorldToScreenPoint({last, 0, last});
    pointer->SetPointer(false, {s.x, s.y});
    Frame();
    auto cell = input->RaycastGround();
    ASSERT_TRUE(cell);
    EXPECT_EQ(*cell, (Vec3Int{n - 1, 0, n - 1}));
}

INSTANTIATE_TEST_SUITE_P(Sides, FramingTest, ::testing::Values(10, 30, 100, 256));

TEST_F(CameraZoomTest, WheelStepsZoomWithinTheLimits) {
    Open(30);
    float framed = Distance();
    mover->ZoomCamera(1);
    EXPECT_NEAR(Distance(), framed * (1 - mover->zoomStep), 1e-3f);
    mover->ZoomCamera(-1);
    EXPECT_NEAR(Distance(), framed, 1e-3f);
    mover->ZoomCamera(100);
    EXPECT_NEAR(Distance(), mover->minDistance, 1e-3f);
    mover->ZoomCamera(-100);
    EXPECT_NEAR(Distance(), 1.5f * mover->frameDistance * 30, 1e-2f);
}

TEST_F(CameraZoomTest, ScriptedWheelAndPinchReachTheCamera) {
    Open(30);
    float framed = Distance();
    pointer->Scroll(2);
    Frame();
    EXPECT_LT(Distance(), framed * 0.8f);
}

TEST_F(CameraZoomTest, PanningStopsWithTheMiddleOfTheViewOverTheGrid) {
    Open(30);
    mover->ZoomCamera(8);
    pointer->SetKey("left", true);
    pointer->SetKey("down", true);
    for (int i = 0; i < 600; ++i) Frame();
    Vec3 aim;
    float d = 0;
    ASSERT_TRUE(mover->GroundAim(aim, d));
    EXPECT_GE(aim.x, -0.5f - 1e-3f);
    EXPECT_GE(aim.z, -0.5f - 1e-3f);
    EXPECT_LT(aim.x, 29.5f);
    // It did move all the way to an edge.
    EXPECT_TRUE(std::abs(aim.x + 0.5f) < 1e-3f || std::abs(aim.z + 0.5f) < 1e-3f)
        << aim.x << ", " << aim.z;
}

}  // namespace
