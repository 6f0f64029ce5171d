// The renderer's mesh drawing on the offscreen GL context: nodes sharing a mesh draw in one
// call however many there are, see-through meshes blend and are drawn on their own, nodes out
// of view cost nothing, shadows fall at both quality levels, a warm frame allocates nothing,
// and a render target's picture is drawn again only when what it shows changed.
#include <gtest/gtest.h>

#include "engine/app/engine.h"
#include "engine/platform/gl_renderer.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_quality.h"
#include "engine/render/screen.h"
#include "engine/render/sprite_renderer.h"
#include "engine/settings/settings_store.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_node.h"
#include "tests/shared_gl_window.h"

namespace {

struct GlFixture : ::testing::Test {
    Engine engine;
    GlRenderer* renderer = nullptr;
    Scene& scene = engine.GetScene();
    std::unique_ptr<SettingsStore> store = SettingsStore::InMemory("a test");

    void SetUp() override {
        SettingsStore::SetMain(store.get());
        std::string error;
        if (!SharedGlWindow(error)) GTEST_SKIP() << "no GL context here: " << error;
        renderer = &engine.AddModule(std::make_unique<GlRenderer>());
        renderer->presentToWindow = false;
        Screen::SetSize(64, 64);
        SceneNode* cam = scene.CreateNode("Camera");
        cam->tag = "MainCamera";
        cam->GetTransform().SetPosition({0, 0, -10});
        auto* c = cam->AddComponent<Camera>();
        c->backgroundColor = {0, 0, 0, 1};
    }
    void TearDown() override { SettingsStore::SetMain(nullptr); }
    MeshRenderer* Cube(Vec3 at, Color colour, float opacity = 1) {
        SceneNode* n = scene.CreateNode("Cube");
        n->GetTransform().SetPosition(at);
        auto* mr = n->AddComponent<MeshRenderer>();
        mr->material.color = colour;
        mr->opacity = opacity;
        return mr;
    }
    int CallsOf(const std::function<void()>& build) {
        build();
        engine.RunFrames(1);
        return renderer->DrawCallsLastFrame();
    }
    Color Centre() {
        int w = 0, h = 0;
        auto px = renderer->ReadPixels(w, h);
        const uint8_t* p = &px[(size_t(h / 2) * size_t(w) + size_t(w / 2)) * 4];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
    }
};

TEST_F(GlFixture, NodesSharingAMeshDrawInOneCallAndHiddenOnesInNone) {
    int empty = CallsOf([] {});
    int one = CallsOf([&] { Cube({0, 0, 0}, {1, 0, 0, 1}); });
    EXPECT_GT(one, empty);
    int many = CallsOf([&] {
        for (int i = 0; i < 40; ++i) Cube({float(i % 8) - 4, float(i / 8) - 2, 5}, {0, 1, 0, 1});
    });
    EXPECT_EQ(many, one);
    // Far off to the side (out of the view and of the shadows' reach): culled, no call.
    int aside = CallsOf([&] {
        for (int i = 0; i < 10; ++i) Cube({500, 0, float(i)}, {0, 0, 1, 1})->mesh = "sphere";
    });
    EXPECT_EQ(aside, one);
    int seen = CallsOf([&] { Cube({0, 1, 0}, {0, 0, 1, 1})->mesh = "sphere"; });
    EXPECT_GT(seen, one);
}

TEST_F(GlFixture, SeeThroughMeshesBlendOverTheSolidOnesEachOnItsOwn) {
    Cube({0, 0, 2}, {1, 0, 0, 1});
    engine.RunFrames(1);
    Color solid = Centre();
    int solidCalls = renderer->DrawCallsLastFrame();
    EXPECT_GT(solid.r, 0.3f);

    // Two half see-through white cubes in front: not merged with each other, nor with the
    // solid cube; the red still shows through them.
    Cube({0, 0, -3}, {1, 1, 1, 1}, 0.5f)->GetTransform().SetLocalScale({3, 3, 0.1f});
    Cube({0, 0, -2}, {1, 1, 1, 1}, 0.5f)->GetTransform().SetLocalScale({3, 3, 0.1f});
    engine.RunFrames(1);
    Color mixed = Centre();
    EXPECT_EQ(renderer->DrawCallsLastFrame(), solidCalls + 2);
    EXPECT_GT(mixed.g, solid.g + 0.1f);  // the white adds green and blue
    EXPECT_GT(mixed.r, mixed.g);         // and the red behind still shows

    // Opacity 0 draws nothing.
    for (MeshRenderer* mr : scene.FindComponents<MeshRenderer>())
        if (mr->opacity < 1) mr->opacity = 0;
    engine.RunFrames(1);
    EXPECT_EQ(renderer->DrawCallsLastFrame(), solidCalls);
    Color back = Centre();
    EXPECT_NEAR(back.g, solid.g, 0.02f);
}

TEST_F(GlFixture, TheSunCastsAShadowOfAMeshOntoTheGroundAtBothLevels) {
    SceneNode* cam = scene.FindPath("/Camera");
    cam->GetTransform().SetPosition({0, 12, 0});
    cam->GetTransform().SetLocalEulerAngles({90, 0, 0});  // straight down
    renderer->light.direction = {1, -1, 0};               // the shadow falls toward +x
    renderer->light.fogDensity = 0;
    MeshRenderer* ground = Cube({0, 0, 0}, {0.8f, 0.8f, 0.8f, 1});
    ground->mesh = "plane";
    MeshRenderer* cube = Cube({0, 2, 0}, {1, 1, 1, 1});
    auto* camera = cam->GetComponent<Camera>();
    for (RenderQuality::Level level : {RenderQuality::Level::Low, RenderQuality::Level::High}) {
        SCOPED_TRACE(RenderQuality::Name(level));
        RenderQuality::SetWanted(level);
        cam->tag = "MainCamera";
        engine.RunFrames(1);
        EXPECT_EQ(renderer->Quality(), level);
        int w = 0, h = 0;
        auto px = renderer->ReadPixels(w, h);
        auto at = [&](Vec3 world) {
            Vec3 p = camera->WorldToScreenPoint(world);
            const uint8_t* c = &px[(size_t(p.y) * size_t(w) + size_t(p.x)) * 4];
            return (c[0] + c[1] + c[2]) / (3 * 255.0f);
        };
        float shadowed = at({2, 0, 0}), lit = at({-2, 0, 0});
        EXPECT_LT(shadowed, lit * 0.8f) << shadowed << " " << lit;
        // Without the light's shadow map (a camera that is not the game's) both sides are lit,
        // and so they are when the cube casts no shadow.
        cam->tag = "Untagged";
        engine.RunFrames(1);
        px = renderer->ReadPixels(w, h);
        EXPECT_NEAR(at({2, 0, 0}), at({-2, 0, 0}), 0.02f);
        cam->tag = "MainCamera";
        cube->castShadows = false;
        engine.RunFrames(1);
        px = renderer->ReadPixels(w, h);
        EXPECT_NEAR(at({2, 0, 0}), at({-2, 0, 0}), 0.02f);
        cube->castShadows = true;
    }
}

TEST_F(GlFixture, AutoFollowsTheRendererAndAWarmFrameAllocatesNothing) {
    EXPECT_EQ(RenderQuality::Wanted(), RenderQuality::Level::Auto);
    engine.RunFrames(1);
    EXPECT_NE(renderer->Quality(), RenderQuality::Level::Auto);
    EXPECT_EQ(RenderQuality::Chosen(), renderer->Quality());
    // Solid, see-through and sprite items, a second camera drawing into a render target.
    for (int i = 0; i < 12; ++i) Cube({float(i % 4) - 2, float(i / 4) - 1, 4}, {0, 1, 0, 1});
    Cube({0, 0, 1}, {1, 1, 1, 1}, 0.5f);
    Cube({1, 0, 1}, {1, 1, 1, 1}, 0.5f)->mesh = "sphere";
    scene.CreateNode("Mark")->AddComponent<SpriteRenderer>()->sprite = "sprites/coin.png";
    SceneNode* map = scene.CreateNode("Map");
    map->GetTransform().SetPosition({0, 20, 0});
    map->GetTransform().SetLocalEulerAngles({90, 0, 0});
    auto* top = map->AddComponent<Camera>();
    top->targetTexture = "MapT";
    top->orthographic = true;
    if (HeapAllocationCount() < 0) GTEST_SKIP() << "allocations are not counted in this build";
    for (RenderQuality::Level level : {RenderQuality::Level::Low, RenderQuality::Level::High}) {
        RenderQuality::SetWanted(level);
        for (int i = 0; i < 3; ++i) renderer->Render();
        EXPECT_EQ(renderer->Quality(), level);
        int64_t before = HeapAllocationCount();
        for (int i = 0; i < 10; ++i) {
            map->GetTransform().SetPosition({float(i), 20, 0});  // the map is drawn anew
            renderer->Render();
        }
        EXPECT_EQ(HeapAllocationCount() - before, 0) << RenderQuality::Name(level);
    }
}

// The map's camera draws again when a mesh it sees moves by a pixel of its target or when its
// own view moves, and otherwise only at the idle rate; the game camera draws every frame.
TEST_F(GlFixture, ARenderTargetIsDrawnAgainOnlyWhenWhatItShowsChanged) {
    RenderQuality::SetWanted(RenderQuality::Level::High);
    MeshRenderer* cube = Cube({0, 0, 4}, {1, 0, 0, 1});
    SceneNode* map = scene.CreateNode("Map");
    map->GetTransform().SetPosition({0, 20, 4});
    map->GetTransform().SetLocalEulerAngles({90, 0, 0});
    auto* top = map->AddComponent<Camera>();
    top->targetTexture = "MapT";
    top->orthographic = true;
    top->orthographicSize = 5;  // 10 units over 64 pixels: about 0.16 units a pixel
    top->targetWidth = top->targetHeight = 64;
    auto frame = [&](float dt) {
        engine.RunFrames(1, dt);
        return renderer->DrawCallsLastFrame();
    };
    int withMap = frame(0.05f);
    int withoutMap = frame(0.05f);
    EXPECT_LT(withoutMap, withMap);
    struct Step {
        const char* what;
        std::function<void()> change;
        float dt;
        bool drawn;
    } steps[] = {
        {"a move of 2 units", [&] { cube->GetTransform().SetPosition({2, 0, 4}); }, 0.05f, true},
        {"a move within a pixel", [&] { cube->GetTransform().SetPosition({2.01f, 0, 4}); }, 0.05f,
         false},
        {"a change the picture does not sum up", [&] { top->backgroundColor = {0, 0, 1, 1}; },
         0.05f, false},
        {"the idle interval", [] {}, 0.3f, true},
        {"nothing", [] {}, 0.05f, false},
        {"the mesh's tint", [&] { cube->material.color = {0, 1, 0, 1}; }, 0.05f, true},
        {"the map's own view", [&] { map->GetTransform().SetPosition({1, 20, 4}); }, 0.05f, true},
    };
    for (const Step& s : steps) {
        s.change();
        int calls = frame(s.dt);
        EXPECT_EQ(calls > withoutMap, s.drawn) << s.what << ": " << calls;
    }
}

}  // namespace
