// Small visual effects and debug aids: spinning, facing the follow camera, the order bar kept
// on the screen, the colour correction's material and shader checks, the invisible touch area, the
// overlay's button size, and the widget hooks the delivery rules write through.
#include <cmath>

#include "engine/ui/button.h"
#include "engine/ui/debug_gui.h"
#include "engine/ui/empty_raycast.h"
#include "engine/ui/event_system.h"
#include "logic/presentation_hooks.h"
#include "tests/engine/vec_near.h"
#include "tests/ui/presentation_fixture.h"
#include "ui/autorotate.h"
#include "ui/billboard_fx.h"
#include "ui/camera_follow.h"
#include "ui/color_correction_ctrl.h"
#include "ui/gui_test_mgr.h"
#include "ui/keep_on_screen.h"
#include "ui/test.h"

namespace PresentationTest {
namespace {

struct Effects : PresentationFixture {
    // The bar over the bike as the city makes it: a world-space canvas 160 x 24 at 0.04 units
    // a unit, 3.4 units over the bike.
    SceneNode* OrderBar(SceneNode& bike) {
        SceneNode* bar = Node("Bar", &bike);
        bar->AddComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
        bar->AddComponent<RectTransform>()->sizeDelta = {160, 24};
        bar->GetTransform().SetLocalPosition({0, 3.4f, 0});
        bar->GetTransform().SetLocalScale({0.04f, 0.04f, 0.04f});
        return bar;
    }
};

// A quaternion and its negative stand for the same rotation, hence the absolute value. The limit
// of 0.9999 allows a difference of about 1.6 degrees.
void ExpectSameRotation(Quat a, Quat b) {
    EXPECT_GT(std::fabs(Quat::Dot(a, b)), 0.9999f) << a.x << " " << a.y << " " << a.z << " " << a.w;
}

TEST_F(Effects, AutorotateTurnsAboutTheNodesOwnAxesInEitherSpace) {
    struct Case {
        bool localSpace;
        Quat start;
    };
    // The tilted starts are the telling ones: from an upright start, turning about the node's own
    // axis and about the world's gives the same result.
    const Case cases[] = {
        {true, {}}, {false, {}}, {true, Quat::Euler(30, 0, 0)}, {false, Quat::Euler(30, 0, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.localSpace);
        SceneNode* n = Node("Coin");
        n->GetTransform().SetRotation(c.start);
        auto* spin = n->AddComponent<Autorotate>();
        spin->rotationSpeed = {0, 90, 0};
        spin->localSpace = c.localSpace;
        EXPECT_EQ(&spin->Trans(), &n->GetTransform());
        engine.RunSeconds(1.0f, Dt);
        // The turn is multiplied on the right, which makes it a turn about the node's own axis.
        // One second at 90 degrees per second gives the 90, and localSpace makes no difference to
        // it.
        ExpectSameRotation(n->GetTransform().Rotation(), c.start * Quat::AngleAxis(90, {0, 1, 0}));
        S().Destroy(n);
        Frames(1);
    }
}

TEST_F(Effects, ABillboardTurnsWithTheFollowCamera) {
    SceneNode* player = Node("Player");
    SceneNode* cam = Node("Camera");
    cam->GetTransform().SetEulerAngles({40, 10, 0});
    cam->AddComponent<CameraFollow>();
    SceneNode* bar = Node("Bar");
    bar->GetTransform().SetEulerAngles({0, 0, 15});
    Quat original = bar->GetTransform().Rotation();
    auto* fx = bar->AddComponent<BillboardFX>();
    Frames(1);
    EXPECT_EQ(fx->camTransform.Get(), &cam->GetTransform());
    ExpectSameRotation(fx->originalRotation, original);
    ExpectSameRotation(bar->GetTransform().Rotation(), cam->GetTransform().Rotation() * original);

    cam->GetTransform().SetEulerAngles({60, -30, 0});
    player->GetTransform().SetPosition({5, 0, 5});
    Frames(1);
    ExpectSameRotation(bar->GetTransform().Rotation(), cam->GetTransform().Rotation() * original);

    // With the camera still, a turn given by other code, or a new rotation to keep, is
    // corrected at the next frame all the same.
    bar->GetTransform().SetEulerAngles({0, 90, 0});
    Frames(1);
    ExpectSameRotation(bar->GetTransform().Rotation(), cam->GetTransform().Rotation() * original);
    fx->originalRotation = Quat::Euler({0, 0, -20});
    Frames(1);
    ExpectSameRotation(bar->GetTransform().Rotation(),
                       cam->GetTransform().Rotation() * fx->originalRotation);
}

// A bar lifted along the picture's up stays above its parent on the screen at any pitch,
// past overhead too, where a lift in the world would sink it onto the parent.
TEST_F(Effects, ABillboardLiftedAlongThePicturesUpStaysAboveItsParent) {
    SceneNode* player = Node("Player");
    player->GetTransform().SetPosition({4, 0.6f, -3});
    SceneNode* cam = Node("Camera");
    cam->AddComponent<CameraFollow>();
    SceneNode* bar = Node("Bar", player);
    bar->GetTransform().SetLocalPosition({0, 3.4f, 0});
    bar->AddComponent<BillboardFX>()->screenLift = 2.6f;
    for (float pitch : {45.0f, 90.0f, 125.0f}) {
        SCOPED_TRACE(pitch);
        cam->GetTransform().SetRotation(Quat::AngleAxis(pitch, {1, 0, 0}));
        Frames(1);
        Vec3 lift = bar->GetTransform().Position() - player->GetTransform().Position();
        ExpectNear(lift, cam->GetTransform().Up() * 2.6f);
        ExpectSameRotation(bar->GetTransform().Rotation(), cam->GetTransform().Rotation());
    }
}

TEST_F(Effects, ABillboardWithoutAFollowCameraKeepsItsRotation) {
    SceneNode* bar = Node("Bar");
    bar->GetTransform().SetEulerAngles({0, 0, 15});
    Quat original = bar->GetTransform().Rotation();
    bar->AddComponent<BillboardFX>();
    Frames(3);
    // One error for three frames: the missing camera is reported once and not on every update.
    EXPECT_EQ(log.Count(LogLevel::Error, "/Bar"), 1);
    ExpectSameRotation(bar->GetTransform().Rotation(), original);
}

// The order bar as the city makes it: a world-space panel over the bike, with the seconds
// plate beside it, kept inside the screen wherever the camera's lead puts the bike.
TEST_F(Effects, ThePanelOverTheBikeSlidesBackInsideTheScreen) {
    Camera* camera = MakeMainCamera({0, 30, -30}, {0, 0, 0});
    SceneNode* bike = Node("Player");
    SceneNode* bar = OrderBar(*bike);
    bar->GetTransform().SetRotation(
        camera->GetTransform().Rotation());  // as its billboard turns it
    auto* plate = Node("Seconds", bar)->AddComponent<RectTransform>();
    plate->sizeDelta = {64, 40};
    plate->SetAnchoredPosition({118, 0});
    auto* keep = bar->AddComponent<KeepOnScreen>();

    struct Case {
        const char* what;
        Vec3 bike;
        bool moved;
    };
    const Case cases[] = {
        {"in the middle: where the scene put it", {0, 0, 0}, false},
        {"at the right edge", {40, 0, 0}, true},
        {"at the left edge", {-42, 0, 0}, true},
        {"at the top", {0, 0, 52}, true},
        {"back in the middle", {2, 0, 1}, false},
    };
    std::vector<RectTransform*> parts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bike->GetTransform().SetPosition(c.bike);
        Frames(1);
        Vec3 home = c.bike + Vec3{0, 3.4f, 0};
        EXPECT_EQ((bar->GetTransform().Position() - home).Length() > 0.01f, c.moved);
        bar->GetComponentsInChildren(parts);
        for (RectTransform* part : parts)
            for (Vec3 corner : part->WorldCorners()) {
                Vec3 s = camera->WorldToScreenPoint(corner);
                EXPECT_GE(s.x, keep->marginPixels - 0.5f);
                EXPECT_LE(s.x, 1280 - keep->marginPixels + 0.5f);
                EXPECT_GE(s.y, keep->marginPixels - 0.5f);
                EXPECT_LE(s.y, 720 - keep->marginPixels + 0.5f);
            }
    }
}

// With the billboard lifting the bar along the picture's up, the slide starts from where the
// lift put it each frame: in the middle it stands at the lift, and near an edge inside the
// screen (a slide undone back to the scene's place would drop it onto the bike).
TEST_F(Effects, ALiftedPanelSlidesInsideTheScreenFromWhereTheLiftPutsIt) {
    Camera* camera = MakeMainCamera({0, 30, -30}, {0, 0, 0});
    camera->Node().AddComponent<CameraFollow>()->speed = 0;  // turns the billboard, stays put
    SceneNode* bike = Node("Player");
    SceneNode* bar = OrderBar(*bike);
    bar->AddComponent<BillboardFX>()->screenLift = 2.6f;
    auto* keep = bar->AddComponent<KeepOnScreen>();
    Vec3 lift = camera->GetTransform().Up() * 2.6f;
    const Vec3 places[] = {{0, 0, 0}, {40, 0, 0}, {-42, 0, 0}, {2, 0, 1}, {2, 0, 1}};
    for (Vec3 at : places) {
        SCOPED_TRACE(testing::Message() << at.x << ", " << at.z);
        bike->GetTransform().SetPosition(at);
        Frames(1);
        Vec3 s = camera->WorldToScreenPoint(bar->GetTransform().Position());
        bool edge = std::fabs(at.x) > 30;
        if (!edge) ExpectNear(bar->GetTransform().Position(), at + lift);
        EXPECT_GE(s.x, 80 + keep->marginPixels - 1);  // half the bar, 160 x 0.04 units wide
        EXPECT_LE(s.x, 1280 - 80 - keep->marginPixels + 1);
        // Above the bike on the screen, wherever it slid along.
        EXPECT_GT(s.y, camera->WorldToScreenPoint(at).y + 20);
    }
}

TEST_F(Effects, ColourCorrectionReusesItsMaterialAndCopiesWithoutAUsableShader) {
    // The registry is shared by the whole process, so it is emptied here and again at the end to
    // keep these shaders out of other tests.
    Shader::ResetRegistry();
    Shader::Register({"Hidden/ColorCorrection",
                      {{"_Brightness", 1}, {"_Saturation", 1}, {"_Contrast", 1}},
                      true});
    Shader::Register({"Hidden/Unsupported", {}, false});
    auto* cc = Node("Main Camera")->AddComponent<ColorCorrectionCtrl>();
    EXPECT_EQ(cc->OnRenderImage(), nullptr);  // no shader: a plain copy

    // A shader that is registered but unsupported and one that is unknown must both fall back to
    // the plain copy, with no material returned.
    cc->shader = "Hidden/Unsupported";
    EXPECT_EQ(cc->OnRenderImage(), nullptr);
    cc->shader = "Hidden/Missing";
    EXPECT_EQ(cc->OnRenderImage(), nullptr);

    cc->shader = "Hidden/ColorCorrection";
    cc->brightness = 1.2f;
    cc->saturation = 0.5f;
    cc->contrast = 1.1f;
    auto material = cc->OnRenderImage();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->shader, "Hidden/ColorCorrection");
    EXPECT_FLOAT_EQ(material->GetFloat(ColorCorrectionCtrl::_Brightness), 1.2f);
    EXPECT_FLOAT_EQ(material->GetFloat("_Saturation"), 0.5f);
    EXPECT_FLOAT_EQ(material->GetFloat("_Contrast"), 1.1f);
    // The fields are written into the material on each call, so a change shows up in the material
    // already held, without a new one being made.
    cc->contrast = 0.9f;
    EXPECT_EQ(cc->OnRenderImage(), material);  // made once, then reused
    EXPECT_FLOAT_EQ(material->GetFloat("_Contrast"), 0.9f);

    // Another shader makes a new material and leaves the old one as it was.
    Shader::Register({"Hidden/Other", {}, true});
    cc->shader = "Hidden/Other";
    auto other = cc->Material();
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, material);
    EXPECT_EQ(material->shader, "Hidden/ColorCorrection");
    // A material that already uses the given shader is handed back as it is, while a null shader
    // gives null even when a material is passed in.
    EXPECT_EQ(ScreenEffectBase::CheckShaderAndCreatMat(Shader::Find("Hidden/Other"), other), other);
    EXPECT_EQ(ScreenEffectBase::CheckShaderAndCreatMat(nullptr, other), nullptr);
    Shader::ResetRegistry();
}

TEST_F(Effects, AnEmptyRaycastCatchesTouchesAndDrawsNothing) {
    SceneNode* canvas = MakeCanvas();
    SceneNode* area = Node("Area", canvas);
    auto* empty = area->AddComponent<EmptyRaycast>();
    empty->GetRectTransform().sizeDelta = {200, 100};
    int clicks = 0;
    area->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    Frames(1);
    EXPECT_EQ(EventSystem::Raycast(S(), {640, 360}), empty);
    EXPECT_EQ(EventSystem::Raycast(S(), {900, 360}), nullptr);
    ui.FeedPointer({true, true, false, {650, 370}, {}});
    Frames(1);
    ui.FeedPointer({false, false, true, {650, 370}, {}});
    Frames(1);
    EXPECT_EQ(clicks, 1);

    UIMesh mesh;
    mesh.AddQuad({0, 0, 1, 1}, {}, {0, 0, 1, 1});
    empty->BuildMesh(mesh);
    EXPECT_TRUE(mesh.vertices.empty());
    EXPECT_TRUE(mesh.indices.empty());
    bool vertices = empty->VerticesDirty(), material = empty->MaterialDirty();
    empty->SetVerticesDirty();
    empty->SetMaterialDirty();
    EXPECT_EQ(empty->VerticesDirty(), vertices);
    EXPECT_EQ(empty->MaterialDirty(), material);
}

TEST_F(Effects, TheOverlayButtonsAreSizedToTheScreenWidth) {
    Node("Debug")->AddComponent<GUITestMgr>();
    struct Case {
        int width, fontSize;
    };
    // The size is the width divided by 20 and rounded down: 1079 gives 53, 1080 gives 54, and a
    // width of 19 gives 0.
    for (Case c : {Case{1079, 53}, Case{1080, 54}, Case{1280, 64}, Case{19, 0}}) {
        Screen::SetSize(c.width, 720);
        // The font size is worked out during the GUI pass, so the pass has to run again after each
        // change of width.
        DebugGUI::RunOnGUI(S());
        EXPECT_EQ(DebugGUI::Skin().button.fontSize, c.fontSize) << c.width;
    }
    // The screen size is global, so the usual one is put back for the tests that follow.
    Screen::SetSize(1280, 720);
}

TEST_F(Effects, TheDebugTestComponentIsAQuietTarget) {
    SceneNode* n = Node("Debug");
    // The leading colons are needed: inside a fixture the plain name Test means the base class
    // from the test framework.
    n->AddComponent<::Test>();
    auto* button = Node("DebugButton", n)->AddComponent<Button>();
    // The binding names the component and its operation as text, so pressing the button also
    // checks that both names can be found.
    button->onClick.bindings.push_back({n, "Test", "OnClickDebugBtn"});
    Frames(1);
    button->Press();
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);
}

TEST_F(Effects, TheRulesWriteFillsSpritesAndFacingThroughTheWidgetHooks) {
    Node("Player");
    SceneNode* cam = Node("Camera");
    cam->AddComponent<CameraFollow>();  // installs the hooks when it wakes
    SceneNode* bar = Node("RemainderWaitBar");
    auto* fx = bar->AddComponent<BillboardFX>();
    auto* image = Node("Image", bar)->AddComponent<Image>();
    auto& hooks = Logic::PresentationHooks::Ins();
    // No frame is run in this test, so each hook has to take effect at the call itself. It is
    // given a node and finds the widget on it.
    hooks.SetFillAmount(image->Node(), 0.25f);
    hooks.SetSprite(image->Node(), "sprites/food_pizza.png");
    hooks.FaceMainCamera(*bar);
    EXPECT_FLOAT_EQ(image->fillAmount, 0.25f);
    EXPECT_EQ(image->sprite, "sprites/food_pizza.png");
    EXPECT_EQ(fx->camTransform.Get(), &cam->GetTransform());
    // A node without the expected widget is a scene error.
    EXPECT_THROW(hooks.SetFillAmount(*cam, 1), MissingReferenceError);
}

}  // namespace
}  // namespace PresentationTest
