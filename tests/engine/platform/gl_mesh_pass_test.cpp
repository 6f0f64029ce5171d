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
#include "engine/scene/scene.h"
#include "engine/scene/scene_node.h"
#include "engine/settings/settings_store.h"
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
    // solid cube; the red still shows through them. (They cast no shadow here, which would be
    // drawn in a call of its own.)
    for (float z : {-3.0f, -2.0f}) {
        MeshRenderer* pane = Cube({0, 0, z}, {1, 1, 1, 1}, 0.5f);
        pane->GetTransform().SetLocalScale({3, 3, 0.1f});
        pane->castShadows = false;
    }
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

// A mesh with a picture shows it and has its clear pixels cut out, beside one of plain vertex
// colours in the same frame (the two are drawn by different forms of the lit program).
TEST_F(GlFixture, APicturedMeshShowsItsPictureWithItsClearPixelsCutOut) {
    scene.FindPath("/Camera")->GetComponent<Camera>()->backgroundColor = {0, 0, 1, 1};
    renderer->light.fogDensity = 0;
    MeshRenderer* coin = Cube({0, 0, 0}, {1, 1, 1, 1});
    coin->material.mainTexture = "sprites/coin.png";  // clear corners, a golden middle
    coin->GetTransform().SetLocalScale({6, 6, 6});
    MeshRenderer* plain = Cube({-2.5f, -2.5f, -4.5f}, {0, 1, 0, 1});  // before the lower left
    auto* camera = scene.FindPath("/Camera")->GetComponent<Camera>();
    for (RenderQuality::Level level : {RenderQuality::Level::Low, RenderQuality::Level::High}) {
        SCOPED_TRACE(RenderQuality::Name(level));
        RenderQuality::SetWanted(level);
        engine.RunFrames(1);
        int w = 0, h = 0;
        auto px = renderer->ReadPixels(w, h);
        auto at = [&](Vec3 world) {
            Vec3 p = camera->WorldToScreenPoint(world);
            const uint8_t* c = &px[(size_t(p.y) * size_t(w) + size_t(p.x)) * 4];
            return Color{c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1};
        };
        Color middle = at({0, 0, -3}), corner = at({2.8f, 2.8f, -3}),
              side = at(plain->GetTransform().Position() + Vec3{0, 0, -0.5f});
        EXPECT_GT(middle.r, 0.3f);
        EXPECT_LT(middle.b, middle.r * 0.7f);  // golden, not the white of no picture
        EXPECT_GT(corner.b, 0.9f);             // the background through the cut-out corner
        EXPECT_LT(corner.r + corner.g, 0.1f);
        EXPECT_GT(side.g, 0.3f);  // and the plain cube in its own colour
        EXPECT_LT(side.r + side.b, 0.1f);
    }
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

// What has stayed put for a while goes into a shadow map that is not drawn again while it stays
// so; what moves is drawn over it every frame, and the place it left is lit again.
TEST_F(GlFixture, ShadowsOfWhatStaysAndOfWhatMovesFollowTheirCasters) {
    SceneNode* cam = scene.FindPath("/Camera");
    cam->GetTransform().SetPosition({0, 12, 0});
    cam->GetTransform().SetLocalEulerAngles({90, 0, 0});
    renderer->light.direction = {1, -1, 0};  // shadows fall 2 units toward +x of a cube at y 2
    renderer->light.fogDensity = 0;
    RenderQuality::SetWanted(RenderQuality::Level::High);
    MeshRenderer* ground = Cube({0, 0, 0}, {0.8f, 0.8f, 0.8f, 1});
    ground->mesh = "plane";
    ground->castShadows = false;
    MeshRenderer* stays = Cube({0, 2, -2}, {1, 1, 1, 1});
    MeshRenderer* moves = Cube({-3, 2, 2}, {1, 1, 1, 1});
    auto* camera = cam->GetComponent<Camera>();
    auto dark = [&](Vec3 world) {
        int w = 0, h = 0;
        auto px = renderer->ReadPixels(w, h);
        Vec3 p = camera->WorldToScreenPoint(world);
        const uint8_t* c = &px[(size_t(p.y) * size_t(w) + size_t(p.x)) * 4];
        float lit = renderer->light.color.r + renderer->light.sky.r;  // about, for grey 0.8
        return (c[0] + c[1] + c[2]) / (3 * 255.0f) < 0.8f * lit * 0.8f;
    };
    auto step = [&](float x) {
        moves->GetTransform().SetPosition({x, 2, 2});
        engine.RunFrames(1);
    };
    for (int i = 0; i < 40; ++i) step(-3 + 0.0001f * float(i));  // the one keeps moving
    EXPECT_TRUE(dark({2, 0, -2}));
    EXPECT_TRUE(dark({-1, 0, 2}));
    EXPECT_FALSE(dark({-2, 0, -2}));

    // A pause is not yet rest for what has moved: its shadow is still drawn every frame
    // (a shadow pass costs more calls than a frame without shadows)...
    auto unshadowedCalls = [&] {
        cam->tag = "Untagged";
        engine.RunFrames(1);
        int calls = renderer->DrawCallsLastFrame();
        cam->tag = "MainCamera";
        return calls;
    };
    engine.RunFrames(40);
    int paused = renderer->DrawCallsLastFrame();
    int unshadowed = unshadowedCalls();
    EXPECT_GT(paused, unshadowed);
    // ... but once nothing has moved for ten seconds, no shadow map is drawn: a frame costs
    // what it costs without shadows.
    engine.RunFrames(600);
    EXPECT_EQ(renderer->DrawCallsLastFrame(), unshadowed);
    EXPECT_EQ(unshadowedCalls(), unshadowed);
    engine.RunFrames(1);
    EXPECT_EQ(renderer->DrawCallsLastFrame(), unshadowed);
    EXPECT_TRUE(dark({2, 0, -2}));
    EXPECT_TRUE(dark({-1 + 0.0039f, 0, 2}));

    // Seen through (a building the camera fades), a caster keeps its shadow, and the still
    // map is not drawn again for it: only its own see-through draw is added.
    stays->opacity = 0.5f;
    engine.RunFrames(1);
    EXPECT_TRUE(dark({2, 0, -2}));
    EXPECT_EQ(renderer->DrawCallsLastFrame(), unshadowed + 1);
    stays->opacity = 1;
    engine.RunFrames(1);

    // The moving one's shadow goes with it, frame by frame, and leaves no trace behind.
    for (float x : {-2.0f, -1.0f, 0.0f, 1.0f}) step(x);
    EXPECT_TRUE(dark({3, 0, 2}));
    EXPECT_FALSE(dark({-1, 0, 2}));
    EXPECT_FALSE(dark({1, 0, 2}));
    EXPECT_TRUE(dark({2, 0, -2}));

    // The one that stayed moves: its map is drawn anew, the shadow with it.
    stays->GetTransform().SetPosition({-3, 2, -2});
    engine.RunFrames(1);
    EXPECT_TRUE(dark({-1, 0, -2}));
    EXPECT_FALSE(dark({2, 0, -2}));
}

// A building's walls and roofs face one way each: the faces a view sees from behind are not
// drawn at all, and every face it sees from the front is, however the building is turned and
// stretched.
TEST_F(GlFixture, FacesSeenFromBehindAreLeftOutAndThoseSeenFromTheFrontAreDrawn) {
    RenderQuality::SetWanted(RenderQuality::Level::High);
    renderer->light.fogDensity = 0;
    MeshRenderer* house = Cube({0, 0, 0}, {1, 1, 1, 1});
    house->model = "models/city.glb";
    house->mesh = "Building Low";
    house->GetTransform().SetLocalEulerAngles({0, 90, 0});
    house->GetTransform().SetLocalScale({20, 8, 12});
    SceneNode* camera = scene.FindPath("/Camera");
    camera->tag = "Untagged";  // no shadows: the calls are the view's own
    Transform& cam = camera->GetTransform();
    // The most draws a view needs: a call for each wall and roof layer it sees from the front,
    // and one for what faces no single way.
    struct View {
        const char* what;
        Vec3 from;
        int mostCalls;
    } views[] = {
        {"a wall, straight on", {0, 0, -40}, 2},
        {"the roof, from above", {0, 40, 0.01f}, 3},
        {"a corner, from above", {-25, 18, -30}, 4},
        {"the other corner", {25, 18, 30}, 4},
    };
    for (const View& v : views) {
        SCOPED_TRACE(v.what);
        cam.SetPosition(v.from);
        cam.LookAt({0, 0, 0});
        engine.RunFrames(1);
        EXPECT_GE(renderer->DrawCallsLastFrame(), 1);
        EXPECT_LE(renderer->DrawCallsLastFrame(), v.mostCalls);
        // No hole where the building stands: the black background shows nowhere near the middle
        // of the picture, which the building covers from every one of these places.
        int w = 0, h = 0;
        auto px = renderer->ReadPixels(w, h);
        for (int y = h / 2 - 4; y <= h / 2 + 4; ++y)
            for (int x = w / 2 - 4; x <= w / 2 + 4; ++x) {
                const uint8_t* c = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
                ASSERT_GT(c[0] + c[1] + c[2], 60) << x << "," << y;
            }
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
        {"a move of 2 units",
         [&] {
             cube->GetTransform().SetPosition({2, 0, 4});
         },
         0.05f, true},
        {"a move within a pixel",
         [&] {
             cube->GetTransform().SetPosition({2.01f, 0, 4});
         },
         0.05f, false},
        {"a change the picture does not sum up",
         [&] {
             top->backgroundColor = {0, 0, 1, 1};
         },
         0.05f, false},
        {"the idle interval", [] {}, 0.3f, true},
        {"nothing", [] {}, 0.05f, false},
        {"the mesh's tint",
         [&] {
             cube->material.color = {0, 1, 0, 1};
         },
         0.05f, true},
        {"the map's own view",
         [&] {
             map->GetTransform().SetPosition({1, 20, 4});
         },
         0.05f, true},
    };
    for (const Step& s : steps) {
        s.change();
        int calls = frame(s.dt);
        EXPECT_EQ(calls > withoutMap, s.drawn) << s.what << ": " << calls;
    }
}

// A map camera keeps the still part of its picture a margin larger than the picture: sliding
// by a few pixels shows the same city moved by those pixels, what moves is drawn at its place
// over it, and a still mesh that starts moving is not left behind on the backdrop.
TEST_F(GlFixture, AMapOverItsKeptBackdropShowsTheCityWhereAFullDrawingWould) {
    RenderQuality::SetWanted(RenderQuality::Level::High);
    MeshRenderer* red = Cube({1, 0, 1}, {1, 0, 0, 1});
    Cube({-2, 0, -1}, {0, 0, 1, 1});
    MeshRenderer* green = Cube({-1, 0, 2}, {0, 1, 0, 1});
    SceneNode* map = scene.CreateNode("Map");
    map->GetTransform().SetLocalEulerAngles({90, 0, 0});
    auto* top = map->AddComponent<Camera>();
    top->targetTexture = "MapT";
    top->orthographic = true;
    top->orthographicSize = 5;  // 10 units over 64 pixels
    top->targetWidth = top->targetHeight = 64;
    top->backgroundColor = {0, 0, 0, 1};
    const float pixel = 10.0f / 64;
    auto place = [&](float x) { map->GetTransform().SetPosition({x, 20, 0}); };
    auto picture = [&] {
        engine.RunFrames(1, 0.3f);  // past the idle interval: the map is drawn every frame
        int w = 0, h = 0;
        auto px = renderer->ReadTargetPixels("MapT", w, h);
        EXPECT_EQ(w, 64);
        return px;
    };
    // The colour at a world point (x, z) in a picture taken with the camera at (cx, 20, 0).
    auto at = [&](const std::vector<uint8_t>& px, float cx, float x, float z) {
        int col = int(std::floor((x - cx) / pixel + 32)), row = int(std::floor(z / pixel + 32));
        const uint8_t* c = &px[(size_t(row) * 64 + size_t(col)) * 4];
        return Color{c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1};
    };
    place(0);
    for (int i = 0; i < 40; ++i) {  // the cubes settle into the backdrop; green keeps moving
        green->GetTransform().SetPosition({-1 + 0.0001f * float(i), 0, 2});
        picture();
    }
    std::vector<uint8_t> before = picture();
    place(3 * pixel);  // three pixels to the right, well inside the margin
    green->GetTransform().SetPosition({1, 0, -2.5f});
    std::vector<uint8_t> after = picture();
    // The still city moved three pixels to the left; nothing else changed in the rows away
    // from the green cube's old and new places.
    int same = 0, compared = 0;
    for (int row = 0; row < 64; ++row)
        for (int col = 0; col + 3 < 64; ++col) {
            float z = (float(row) - 32 + 0.5f) * pixel;
            if (std::fabs(z - 2) < 1 || std::fabs(z + 2.5f) < 1) continue;
            ++compared;
            same += std::equal(&after[(size_t(row) * 64 + size_t(col)) * 4],
                               &after[(size_t(row) * 64 + size_t(col)) * 4 + 3],
                               &before[(size_t(row) * 64 + size_t(col) + 3) * 4]);
        }
    EXPECT_GT(compared, 1000);
    EXPECT_EQ(same, compared);
    EXPECT_GT(at(after, 3 * pixel, 1, 1).r, 0.3f);      // red where it stands
    EXPECT_GT(at(after, 3 * pixel, 1, -2.5f).g, 0.3f);  // green at its new place
    EXPECT_LT(at(after, 3 * pixel, -1, 2).g, 0.05f);    // and not at its old one

    // Red starts moving: it leaves the backdrop and shows where it goes, not where it was. The
    // frame that draws the still shadow map anew without it leaves the map to the next frame.
    red->GetTransform().SetPosition({2.5f, 0, 1});
    std::vector<uint8_t> late = picture();
    EXPECT_GT(at(late, 3 * pixel, 1, 1).r, 0.3f);
    std::vector<uint8_t> moved = picture();
    EXPECT_LT(at(moved, 3 * pixel, 1, 1).r, 0.05f);
    EXPECT_GT(at(moved, 3 * pixel, 2.5f, 1).r, 0.3f);
    EXPECT_GT(at(moved, 3 * pixel, -2, -1).b, 0.3f);  // the still blue one stays
}

}  // namespace
