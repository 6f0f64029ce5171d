// The game's drawn picture, in the test process on the shared offscreen GL context, with the
// real city and the autopilot: a building between the camera and the motorbike makes the
// renderer's count fall and the trace say "hidden"; the guidance marker drawn in the same
// frame changes none of the bike's pixels, and a target off screen has it at the edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/platform/gl_pixel_count.h"
#include "engine/platform/gl_renderer.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/screen.h"
#include "engine/scene/scene.h"
#include "logic/level_mgr.h"
#include "logic/map_view_ui.h"
#include "logic/player.h"
#include "tests/e2e/delivery_run_fixture.h"
#include "tests/shared_gl_window.h"
#include "ui/game_trace.h"
#include "ui/target_marker.h"

namespace {

// Holds the renderer in the engine without drawing the played frames, so the autopilot rides
// at headless speed; the test draws the frames it looks at.
class DrawnWhenAsked final : public EngineModule {
public:
    explicit DrawnWhenAsked(std::unique_ptr<GlRenderer> r) : renderer(std::move(r)) {}
    void BeginFrame() override { renderer->BeginFrame(); }
    void PhysicsStep(float dt) override { renderer->PhysicsStep(dt); }
    void EndOfFrame() override { renderer->EndOfFrame(); }
    void SceneUnloading(Scene& scene) override { renderer->SceneUnloading(scene); }
    std::unique_ptr<GlRenderer> renderer;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // the bottom row first
    const uint8_t* At(int x, int y) const {
        return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    }
    bool Same(const Picture& o, int x, int y) const {
        return std::equal(At(x, y), At(x, y) + 3, o.At(x, y));
    }
};

struct DrawnGame : E2E::GameRun {
    static constexpr int Width = 640, Height = 360;
    Vec2 screenBefore = Screen::Size();
    GlRenderer* renderer = nullptr;
    std::unique_ptr<GlPixelCount> count;

    void SetUp() override {
        std::string error;
        if (!SharedGlWindow(error)) GTEST_SKIP() << "no GL context here: " << error;
        Screen::SetSize(Width, Height);
        DeliveryRunSettings settings;
        settings.levels = 3;  // rides on long enough for every check
        settings.addModules = [this](Engine& engine) {
            auto& held =
                engine.AddModule(std::make_unique<DrawnWhenAsked>(std::make_unique<GlRenderer>()));
            renderer = held.renderer.get();
            renderer->presentToWindow = false;
            // After the renderer, which loads the GL entry points.
            count = std::make_unique<GlPixelCount>();
            count->subject = [] {
                return Logic::Player::Ins ? &Logic::Player::Ins->Node() : nullptr;
            };
            renderer->afterMainMeshes = [this](const Camera& cam, const glm::mat4& viewProj,
                                               unsigned fbo, Rect view, GlMeshPass& meshes) {
                count->Count(cam, viewProj, fbo, view, meshes);
            };
        };
        Begin(settings, 3);
    }
    void TearDown() override { Screen::SetSize(int(screenBefore.x), int(screenBefore.y)); }

    Scene& S() { return run->GetEngine().GetScene(); }
    static Transform& Bike() { return Logic::Player::Ins->GetTransform(); }
    static bool Playing() { return Logic::Player::Ins && Logic::LevelMgr::Ins().InGaming; }
    static bool MarkerShown() { return TargetMarker::Ins && TargetMarker::Ins->Shown(); }

    // Draws the game as it stands; the bike's pixels and those not covered.
    Picture Draw(int* pixels = nullptr, int* visible = nullptr) {
        renderer->Render();
        Picture p;
        p.rgba = renderer->ReadPixels(p.width, p.height);
        int n = 0, v = 0;
        EXPECT_TRUE(count->Last(n, v));
        if (pixels) *pixels = n;
        if (visible) *visible = v;
        return p;
    }
    // The trace's line for the frame just drawn, with its pixel count.
    nlohmann::json TraceLine() {
        std::ostringstream line;
        GameTrace trace(line);
        trace.bikePixels = [this](int& pixels, int& visible) {
            return count->Last(pixels, visible);
        };
        trace.Write(run->GetEngine(), 0);
        return nlohmann::json::parse(line.str());
    }
    // Rides on until the bike is in sight in the drawn picture (a frame at a time).
    bool RideUntilInSight(int& pixels, int& visible) {
        for (int tries = 0; tries < 60; ++tries) {
            if (!StepUntil([] { return Playing() && MarkerShown(); })) return false;
            Draw(&pixels, &visible);
            if (pixels > 40 && !GameTrace::HiddenInPicture(pixels, visible)) return true;
            for (int i = 0; i < 20; ++i) run->Step();
        }
        return false;
    }
};

TEST_F(DrawnGame, ABuildingBetweenTheCameraAndTheBikeHidesItInTheTrace) {
    int pixels = 0, visible = 0;
    ASSERT_TRUE(RideUntilInSight(pixels, visible));
    nlohmann::json clear = TraceLine();
    EXPECT_EQ(clear["bikePixels"], pixels);
    EXPECT_FALSE(clear["hidden"].get<bool>());

    Vec3 eye = Camera::Main()->GetTransform().Position();
    Vec3 bike = Bike().Position() + Vec3{0, 0.6f, 0};
    Vec3 side = Vec3::Cross(bike - eye, {0, 1, 0}).Normalized();
    SceneNode* building = S().CreateNode("Building");
    building->tag = "Wall";
    auto* walls = building->AddComponent<MeshRenderer>();
    struct Case {
        const char* what;
        Vec3 at;
        float size;
        float opacity;
        bool hidden;
    };
    const Case cases[] = {
        {"solid, halfway along the line", (eye + bike) * 0.5f, 6, 1, true},
        {"half see-through", (eye + bike) * 0.5f, 6, 0.5f, true},
        {"faded as the camera fades buildings", (eye + bike) * 0.5f, 6, 0.2f, false},
        {"beside the line", (eye + bike) * 0.5f + side * 12, 6, 1, false},
        {"around the camera", eye, 4, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        building->GetTransform().SetPosition(c.at);
        building->GetTransform().SetLocalScale({c.size, c.size, c.size});
        walls->opacity = c.opacity;
        int n = 0, v = 0;
        Draw(&n, &v);
        EXPECT_EQ(n, pixels);  // the bike's own pixels stay where they were
        nlohmann::json line = TraceLine();
        EXPECT_EQ(line["bikePixels"], n);
        EXPECT_EQ(line["bikeVisiblePixels"], v);
        EXPECT_EQ(line["hidden"].get<bool>(), c.hidden) << v << " of " << n;
        if (c.hidden)
            EXPECT_LT(v, n / 10);
        else
            EXPECT_EQ(v, visible);
    }
}

// A frame drawn three times: as it is, without the marker, and without the marker and the
// bike's meshes. Where the last two differ near the bike are the bike's pixels (and its
// shadow); the marker must leave every one of them as it was.
struct MarkerCheck {
    int bikePixels = 0;                                // pixels of the bike found in the picture
    int coveredByMarker = 0;                           // of those, changed by the marker
    int markerPixels = 0;                              // pixels the marker changed
    int lo[2] = {1 << 30, 1 << 30}, hi[2] = {-1, -1};  // the marker's box, in pixels
};

MarkerCheck CheckMarker(DrawnGame& game) {
    Picture all = game.Draw();
    SceneNode& marker = TargetMarker::Ins->marker->Node();
    marker.SetActive(false);
    Picture noMarker = game.Draw();
    std::vector<MeshRenderer*> meshes;
    DrawnGame::Bike().Node().GetComponentsInChildren(meshes);
    for (MeshRenderer* mr : meshes) mr->SetEnabled(false);
    Picture noBike = game.Draw();
    for (MeshRenderer* mr : meshes) mr->SetEnabled(true);
    marker.SetActive(true);

    MarkerCheck out;
    Vec3 bike = Camera::Main()->WorldToScreenPoint(DrawnGame::Bike().Position());
    int reach = all.height / 6;  // the bike lies well within this of its origin on screen
    for (int y = 0; y < all.height; ++y)
        for (int x = 0; x < all.width; ++x) {
            bool byMarker = !all.Same(noMarker, x, y);
            if (byMarker) {
                ++out.markerPixels;
                out.lo[0] = std::min(out.lo[0], x);
                out.lo[1] = std::min(out.lo[1], y);
                out.hi[0] = std::max(out.hi[0], x);
                out.hi[1] = std::max(out.hi[1], y);
            }
            bool nearBike = std::abs(x - int(bike.x)) < reach && std::abs(y - int(bike.y)) < reach;
            if (nearBike && !noMarker.Same(noBike, x, y)) {
                ++out.bikePixels;
                out.coveredByMarker += byMarker;
            }
        }
    return out;
}

TEST_F(DrawnGame, TheMarkerNeverCoversTheBikeAndStandsAtTheEdgeForATargetOffScreen) {
    // The target's aim point put just beyond the bike (its node sunk under the street, out of
    // sight), where the marker over it would sit on the bike; then targets off screen as the
    // autopilot meets them.
    int pixels = 0, visible = 0;
    ASSERT_TRUE(RideUntilInSight(pixels, visible));
    bool nearChecked = false;
    for (int tries = 0; tries < 400 && !nearChecked; ++tries) {
        for (int i = 0; i < 15; ++i) run->Step();
        if (!Playing() || !MarkerShown()) continue;
        auto* target = const_cast<Transform*>(Logic::MapViewUI::Ins->CurrentTarget());
        if (!target) continue;
        Vec3 home = target->Position();
        target->SetPosition(Bike().Position() + Vec3{0, -TargetMarker::Ins->aboveTarget, 2});
        TargetMarker::Ins->LateUpdate();
        Draw(&pixels, &visible);
        if (pixels > 40 && !GameTrace::HiddenInPicture(pixels, visible)) {
            SCOPED_TRACE("the target's aim just beyond the bike");
            MarkerCheck c = CheckMarker(*this);
            EXPECT_GT(c.bikePixels, 40);
            EXPECT_GT(c.markerPixels, 100);
            EXPECT_EQ(c.coveredByMarker, 0) << "of " << c.bikePixels;
            nearChecked = true;
        }
        target->SetPosition(home);
        TargetMarker::Ins->LateUpdate();
    }
    EXPECT_TRUE(nearChecked) << "no frame with the bike in sight";

    int offScreen = 0;
    for (int frames = 0; frames < 60 * 120 && offScreen < 3; ++frames) {
        if (!run->Step()) break;
        if (frames % 10 || !Playing() || !MarkerShown()) continue;
        Camera* cam = Camera::Main();
        const Transform* target = Logic::MapViewUI::Ins->CurrentTarget();
        if (!target) continue;
        // The target and the point over it the marker aims at: both well outside the picture.
        auto outside = [cam](Vec3 world) {
            Vec3 v = cam->WorldToViewportPoint(world);
            return v.z <= 0 || v.x < -0.1f || v.x > 1.1f || v.y < -0.1f || v.y > 1.1f;
        };
        Vec3 seen = cam->WorldToViewportPoint(target->Position());
        bool out = outside(target->Position()) &&
                   outside(target->Position() + Vec3{0, TargetMarker::Ins->aboveTarget, 0});
        if (!out) continue;
        Draw(&pixels, &visible);
        if (pixels <= 40 || GameTrace::HiddenInPicture(pixels, visible)) continue;
        SCOPED_TRACE(testing::Message() << "target off screen at " << seen.x << "," << seen.y);
        MarkerCheck c = CheckMarker(*this);
        EXPECT_EQ(c.coveredByMarker, 0) << "of " << c.bikePixels;
        ASSERT_GT(c.markerPixels, 100);
        // Wholly in the picture, and near one of its edges.
        int w = Width, h = Height;
        EXPECT_GE(c.lo[0], 0);
        EXPECT_GE(c.lo[1], 0);
        EXPECT_LT(c.hi[0], w);
        EXPECT_LT(c.hi[1], h);
        int edge = std::min({c.lo[0], c.lo[1], w - 1 - c.hi[0], h - 1 - c.hi[1]});
        EXPECT_LT(edge, h / 6) << "box " << c.lo[0] << "," << c.lo[1] << " " << c.hi[0] << ","
                               << c.hi[1];
        ++offScreen;
        for (int i = 0; i < 90; ++i) run->Step();  // a different stretch of the ride next
    }
    EXPECT_EQ(offScreen, 3);
}

}  // namespace
