// Camera projections and materials.
#include "engine/render/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/vec4.hpp>

#include "engine/app/engine.h"
#include "engine/render/material.h"
#include "engine/render/screen.h"
#include "tests/engine/vec_near.h"

namespace {

// Distance from `p` to the ray's line, and how far along the ray p lies.
float Miss(const Ray& r, Vec3 p, float* along = nullptr) {
    // Projects p onto the ray, which gives a distance only when the direction has unit length.
    // From the origin along +z, the point (3, 0, 4) lies 4 along and misses by 3. A negative
    // result puts p behind the ray's start.
    float t = Vec3::Dot(p - r.origin, r.direction);
    if (along) *along = t;
    return Vec3::Distance(r.GetPoint(t), p);
}

struct CameraFixture : ::testing::Test {
    Engine engine;
    Scene& scene = engine.GetScene();
    // The screen size is static and shared by the whole process. It is set before each test and
    // put back afterwards, so that no test sees a size left by another.
    void SetUp() override { Screen::SetSize(1280, 720); }
    void TearDown() override { Screen::SetSize(1280, 720); }

    Camera* MakeCamera(Vec3 position, Vec3 lookAt) {
        SceneNode* n = scene.CreateNode("Camera");
        n->GetTransform().SetPosition(position);
        n->GetTransform().LookAt(lookAt);
        return n->AddComponent<Camera>();
    }
};

// Each point has to lie beyond the near plane of the perspective camera below, whose test demands
// a positive distance along the ray.
const Vec3 Points[] = {{0, 0, 0}, {3, 0, -2}, {-4, 1.5f, 6}, {10, -2, 25}, {0.5f, 7, 1}};

TEST_F(CameraFixture, PerspectiveRoundTripsThroughViewportAndRays) {
    Camera* cam = MakeCamera({2, 12, -14}, {0, 0, 0});
    for (Vec3 p : Points) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y << "," << p.z);
        Vec3 vp = cam->WorldToViewportPoint(p);
        ExpectNear(cam->ViewportToWorldPoint(vp), p);
        // The z of a viewport point is the depth along the camera's forward axis in world units,
        // neither a straight-line distance nor a 0 to 1 value. ViewportToWorldPoint needs it to
        // get back to the same point.
        EXPECT_NEAR(vp.z,
                    Vec3::Dot(p - cam->GetTransform().Position(), cam->GetTransform().Forward()),
                    1e-3f);
        float along = 0;
        Ray ray = cam->ViewportPointToRay({vp.x, vp.y});
        EXPECT_LT(Miss(ray, p, &along), 1e-3f);
        EXPECT_GT(along, 0);  // ahead of the ray's start on the near plane

        Vec3 sp = cam->WorldToScreenPoint(p);
        // Screen points are viewport points times the size in pixels. The tolerance is wider
        // because the multiplication enlarges rounding errors as well.
        EXPECT_NEAR(sp.x, vp.x * 1280, 1e-2f);
        EXPECT_NEAR(sp.y, vp.y * 720, 1e-2f);
        EXPECT_LT(Miss(cam->ScreenPointToRay({sp.x, sp.y}), p), 1e-3f);
        ExpectNear(cam->ScreenToWorldPoint(sp), p);
    }
}

TEST_F(CameraFixture, ViewportEdgesFollowTheFieldOfViewAndAspect) {
    Camera* cam = MakeCamera({0, 0, 0}, {0, 0, 1});
    // 30 degrees is half of the vertical field of view a new camera has. At depth 10 that gives a
    // half-height of 5.77 and, at 1280 by 720, a half-width of 10.26.
    float halfH = std::tan(30 * Deg2Rad) * 10, halfW = halfH * 1280 / 720;
    ExpectNear(cam->WorldToViewportPoint({0, 0, 10}), {0.5f, 0.5f, 10});
    // The upper right corner is (1, 1) and the lower left is (0, 0), so viewport y grows upwards.
    ExpectNear(cam->WorldToViewportPoint({halfW, halfH, 10}), {1, 1, 10});
    ExpectNear(cam->WorldToViewportPoint({-halfW, -halfH, 10}), {0, 0, 10});
    // Rays: the centre looks straight ahead, starting on the near plane.
    Ray centre = cam->ScreenPointToRay({640, 360});
    ExpectNear(centre.direction, {0, 0, 1});
    ExpectNear(centre.origin, {0, 0, 0.3f});
    // A point behind the camera still maps, with a negative depth; one in the camera's own
    // plane maps to a finite point far off the view.
    EXPECT_LT(cam->WorldToViewportPoint({0, 0, -5}).z, 0);
    // Depth is exactly 0 here, so a plain perspective divide would divide by zero. The result has
    // to stay finite and still fall on the right-hand side.
    Vec3 inPlane = cam->WorldToViewportPoint({1, 0, 0});
    EXPECT_TRUE(std::isfinite(inPlane.x) && std::isfinite(inPlane.y));
    EXPECT_GT(inPlane.x, 1);

    // A render target sets the aspect; the screen size no longer matters.
    cam->targetTexture = "MapView";
    cam->targetWidth = 256;
    cam->targetHeight = 256;
    EXPECT_FLOAT_EQ(cam->Aspect(), 1);
    // With a square target the half-width equals the half-height, so the corner sits at (halfH,
    // halfH). In pixels it is 256 by 256, taken from the target and not from the screen.
    ExpectNear(cam->WorldToViewportPoint({halfH, halfH, 10}), {1, 1, 10});
    ExpectNear(cam->WorldToScreenPoint({halfH, halfH, 10}), {256, 256, 10});
}

TEST_F(CameraFixture, OrthographicRoundTripsAndParallelRays) {
    // The small z offset keeps the view direction from being exactly parallel to the y axis when
    // LookAt turns the camera.
    Camera* cam = MakeCamera({0, 30, 0}, {0, 0, 0.001f});
    cam->orthographic = true;
    cam->orthographicSize = 8;
    for (Vec3 p : Points) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y << "," << p.z);
        Vec3 vp = cam->WorldToViewportPoint(p);
        ExpectNear(cam->ViewportToWorldPoint(vp), p);
        Ray ray = cam->ViewportPointToRay({vp.x, vp.y});
        // An orthographic camera has no common point from which rays spread: each one has the
        // forward direction, and only its origin depends on the viewport position.
        ExpectNear(ray.direction, cam->GetTransform().Forward());
        EXPECT_LT(Miss(ray, p), 1e-3f);
    }
    // Looking down with the camera's up toward +z: world +z is the top of the view, +x its right.
    Camera* top = MakeCamera({0, 30, 0}, {0, 0, 0});
    // Replaces the rotation from LookAt, because a straight-down direction alone does not settle
    // which way is up in the picture.
    top->GetTransform().SetRotation(Quat::Euler(90, 0, 0));
    top->orthographic = true;
    top->orthographicSize = 8;
    // The orthographic size is half the view's height, so z = 8 is the top edge. The half-width is
    // 8 * 1280 / 720, about 14.2. Depth is 30, the camera's height above the ground.
    ExpectNear(top->WorldToViewportPoint({0, 0, 8}), {0.5f, 1, 30});
    ExpectNear(top->WorldToViewportPoint({8 * 1280.0f / 720, 0, 0}), {1, 0.5f, 30});
}

TEST_F(CameraFixture, ScreenRaysFromATiltedCameraHitTheGroundWhereThePointWas) {
    Camera* cam = MakeCamera({0, 0, 0}, {0, 0, 1});
    cam->GetTransform().SetPosition({5, 20, -10});
    cam->GetTransform().SetRotation(Quat::Euler(50, 30, 0));
    for (Vec3 p : {Vec3{5, 0, 5}, Vec3{12.5f, 0, 8}, Vec3{2, 0, 14}}) {
        Vec3 sp = cam->WorldToScreenPoint(p);
        Ray ray = cam->ScreenPointToRay({sp.x, sp.y});
        // Solves origin.y + t * direction.y = 0. This needs a ray that is not level, which the 50
        // degree downward tilt provides for these points.
        float t = -ray.origin.y / ray.direction.y;  // ground plane y = 0
        ExpectNear(ray.GetPoint(t), p, 2e-3f);
    }
}

TEST_F(CameraFixture, MatricesAgreeWithTheProjection) {
    for (bool ortho : {false, true}) {
        SCOPED_TRACE(ortho ? "orthographic" : "perspective");
        Camera* cam = MakeCamera({3, 8, -9}, {0, 1, 0});
        cam->orthographic = ortho;
        // The matrices act on column vectors, so the view is applied first and the projection
        // second.
        glm::mat4 pv = cam->ProjectionMatrix() * cam->ViewMatrix();
        for (Vec3 p : Points) {
            glm::vec4 clip = pv * glm::vec4(p.x, p.y, p.z, 1);
            Vec3 vp = cam->WorldToViewportPoint(p);
            // Dividing by w gives -1 to 1, and halving and shifting turns that into the viewport's
            // 0 to 1: -1 becomes 0 and 0 becomes 0.5.
            EXPECT_NEAR(clip.x / clip.w * 0.5f + 0.5f, vp.x, 1e-4f);
            EXPECT_NEAR(clip.y / clip.w * 0.5f + 0.5f, vp.y, 1e-4f);
        }
        // Depth runs from -1 on the near plane to 1 on the far plane.
        Transform& t = cam->GetTransform();
        for (auto [d, ndc] : {std::pair{cam->nearClipPlane, -1.0f}, {cam->farClipPlane, 1.0f}}) {
            Vec3 p = t.Position() + t.Forward() * d;
            glm::vec4 clip = pv * glm::vec4(p.x, p.y, p.z, 1);
            EXPECT_NEAR(clip.z / clip.w, ndc, 1e-3f);
        }
    }
}

TEST_F(CameraFixture, MainCameraAndRenderOrder) {
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera* game = MakeCamera({0, 0, 0}, {0, 0, 1});
    game->depth = 1;
    Camera* overlay = MakeCamera({0, 0, 0}, {0, 0, 1});
    overlay->depth = -1;
    Camera* map = MakeCamera({0, 50, 0}, {0, 0, 0});
    map->targetTexture = "MapView";
    map->depth = 5;
    EXPECT_EQ(Camera::Main(), nullptr);  // none tagged yet
    game->Node().tag = "MainCamera";
    EXPECT_EQ(Camera::Main(), game);
    // Cameras that draw to a texture come first whatever their depth, so map leads with 5. The
    // others follow by rising depth, -1 before 1.
    EXPECT_EQ(Camera::AllInRenderOrder(scene), (std::vector<Camera*>{map, overlay, game}));
    // A disabled camera drops out of both lookups, even though it still carries the tag.
    game->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), nullptr);
    EXPECT_EQ(Camera::AllInRenderOrder(scene), (std::vector<Camera*>{map, overlay}));
}

// The main camera is looked up every frame from a kept list; every change of the scene that can
// change the answer must be seen, and a freed camera never read.
TEST_F(CameraFixture, MainCameraFollowsEveryChangeOfTheScene) {
    Camera* a = MakeCamera({0, 0, 0}, {0, 0, 1});
    Camera* b = MakeCamera({0, 0, 0}, {0, 0, 1});
    a->Node().tag = "MainCamera";
    EXPECT_EQ(Camera::Main(), a);
    b->Node().tag = "MainCamera";
    EXPECT_EQ(Camera::Main(), a);  // the first in hierarchy order
    b->GetTransform().SetSiblingIndex(0);
    EXPECT_EQ(Camera::Main(), b);
    b->Node().SetActive(false);
    EXPECT_EQ(Camera::Main(), a);
    b->Node().SetActive(true);
    SceneNode* holder = scene.CreateNode("Holder");
    holder->GetTransform().SetSiblingIndex(0);
    a->GetTransform().SetParent(&holder->GetTransform());
    EXPECT_EQ(Camera::Main(), a);  // moved ahead of b with its new parent
    holder->SetActive(false);
    EXPECT_EQ(Camera::Main(), b);
    holder->SetActive(true);
    Destroy(holder);
    EXPECT_EQ(Camera::Main(), a);  // gone only at the end of the frame
    scene.FlushDestroyed();
    EXPECT_EQ(Camera::Main(), b);
    Camera* late = b->Node().AddComponent<Camera>();
    b->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), late);

    // More cameras than the kept list holds: the answer stays the same.
    std::vector<Camera*> many;
    for (int i = 0; i < 12; ++i) many.push_back(MakeCamera({0, 0, 0}, {0, 0, 1}));
    EXPECT_EQ(Camera::Main(), late);
    b->Node().tag = "Untagged";
    EXPECT_EQ(Camera::Main(), nullptr);
    many.back()->Node().tag = "MainCamera";
    EXPECT_EQ(Camera::Main(), many.back());
}

TEST(Material, PropertiesComeFromTheMaterialThenTheShader) {
    // The shader registry is shared by the whole process, so it is reset before the test and again
    // at its end.
    Shader::ResetRegistry();
    Shader::Register(
        {"ColorCorrection", {{"_Brightness", 1}, {"_Saturation", 1}, {"_Contrast", 1}}, true});
    Material m("ColorCorrection");
    EXPECT_TRUE(m.HasProperty("_Brightness"));
    EXPECT_FALSE(m.HasProperty("_Gamma"));
    EXPECT_FLOAT_EQ(m.GetFloat("_Saturation"), 1);
    m.SetFloat("_Saturation", 0.4f);
    // The shader does not declare this property. The material stores it all the same, and from
    // then on reports having it.
    m.SetFloat("_Gamma", 2.2f);
    EXPECT_FLOAT_EQ(m.GetFloat("_Saturation"), 0.4f);
    EXPECT_TRUE(m.HasProperty("_Gamma"));
    m.SetFloat("_Gamma", 1.8f);  // set again: one entry
    // The two entries are _Saturation and _Gamma. Values read from the shader's defaults are not
    // copied into the material.
    EXPECT_EQ(m.floats.size(), 2u);
    EXPECT_FLOAT_EQ(m.GetFloat("_Gamma"), 1.8f);

    // An unregistered shader name is allowed: there is no shader info, no property is found, and
    // floats read as 0.
    Material unknown("Missing");
    EXPECT_EQ(unknown.ShaderInfo(), nullptr);
    EXPECT_FALSE(unknown.HasProperty("_Brightness"));
    EXPECT_FLOAT_EQ(unknown.GetFloat("_Brightness"), 0);
    Shader::ResetRegistry();
}

}  // namespace
