// Canvas scaling and rectangle layout.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/node_template.h"
#include "tests/engine/ui_fixture.h"

namespace {

using UILayout = UIFixture;

// In the scaling mode the window is divided by the reference size, here 1280 x 720, per axis, and
// the match value blends the two ratios: 0 takes the width, 1 the height. For 1280 x 1440 the
// ratios are 1 and 2, and a match of 0.5 gives the square root of 1 x 2, about 1.414, not the
// plain average 1.5. Expand takes the smaller ratio, Shrink the larger.
TEST_F(UILayout, ScalerFitsTheReferenceResolutionToTheWindow) {
    struct Case {
        Vec2 screen;
        ScaleMode mode;
        ScreenMatchMode match;
        float matchWidthOrHeight;
        float expectedScale;
    };
    const Case cases[] = {
        {{1280, 720}, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 0, 1},
        {{2560, 1440}, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 0, 2},
        {{640, 360}, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 1, 0.5f},
        // A taller window: width 1x, height 2x; the match blends the two in log space.
        {{1280, 1440}, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 0, 1},
        {{1280, 1440}, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 1, 2},
        {{1280, 1440},
         ScaleMode::ScaleWithScreenSize,
         ScreenMatchMode::MatchWidthOrHeight,
         0.5f,
         std::sqrt(2.0f)},
        {{1280, 1440}, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::Expand, 0, 1},
        {{1280, 1440}, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::Shrink, 0, 2},
        {{1000, 500}, ScaleMode::ConstantPixelSize, ScreenMatchMode::MatchWidthOrHeight, 0, 1.5f},
    };
    SceneNode* canvasNode = MakeCanvas();
    auto* scaler = canvasNode->GetComponent<CanvasScaler>();
    // Set once for all cases: just the constant pixel size row uses it, and the other rows show
    // that scaling with the screen ignores it.
    scaler->scaleFactor = 1.5f;
    auto* rect = canvasNode->GetComponent<RectTransform>();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " match "
                                        << c.matchWidthOrHeight << " mode " << int(c.match));
        Screen::SetSize(int(c.screen.x), int(c.screen.y));
        scaler->uiScaleMode = c.mode;
        scaler->screenMatchMode = c.match;
        scaler->matchWidthOrHeight = c.matchWidthOrHeight;
        // The scale factor is a stored result, so the layout has to run between changing the
        // settings and reading it.
        UIModule::Layout(scene);
        EXPECT_NEAR(canvasNode->GetComponent<Canvas>()->ScaleFactor(), c.expectedScale, 1e-4f);
        // The canvas covers the window: size in canvas units times the scale is the screen.
        EXPECT_NEAR(rect->Size().x * c.expectedScale, c.screen.x, 1e-2f);
        // For 1280 x 1440 at scale 2 the canvas is 640 x 720 units, which times 2 gives the window
        // again.
        EXPECT_NEAR(rect->Size().y * c.expectedScale, c.screen.y, 1e-2f);
        ExpectRectNear(rect->ScreenRect(), {0, 0, c.screen.x, c.screen.y}, 1e-2f);
    }
    // A new reference resolution on the same window counts at once.
    Screen::SetSize(1280, 720);
    // The last case left the scaler in constant pixel size, where the reference resolution would
    // have no effect.
    scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
    scaler->screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    scaler->matchWidthOrHeight = 0;
    UIModule::Layout(scene);
    EXPECT_NEAR(canvasNode->GetComponent<Canvas>()->ScaleFactor(), 1, 1e-4f);
    scaler->referenceResolution = {640, 360};
    UIModule::Layout(scene);
    EXPECT_NEAR(canvasNode->GetComponent<Canvas>()->ScaleFactor(), 2, 1e-4f);
    // 1280 / 640 is a scale of 2, so the canvas shrinks from 1280 to 640 units although the window
    // kept its size.
    EXPECT_NEAR(rect->Size().x, 640, 1e-2f);
    // The canvas is the screen whatever code does to its node or its fields meanwhile.
    canvasNode->GetTransform().SetPosition({5, 5, 0});
    rect->sizeDelta = Vec2{10, 10};
    UIModule::Layout(scene);
    // The layout writes the canvas's own rectangle from the screen each time, so neither the moved
    // node nor the 10 x 10 size is left.
    ExpectRectNear(rect->ScreenRect(), {0, 0, 1280, 720}, 1e-2f);
}

TEST_F(UILayout, AnchorsPivotSizeAndPositionResolveTheRectangle) {
    struct Case {
        const char* name;
        // The size is the parent's size times the anchor span, plus sizeDelta; the pivot then lies
        // at the anchored offset from the matching point between the anchors. For "centred, moved"
        // the left edge is 640 + 10 - 50 = 600 and the bottom 360 - 20 - 25 = 315. For "column on
        // the right half" the width is 0.5 x 1280 - 10 = 630, and with the pivot on the right edge
        // at 1280 it starts at 650.
        Vec2 anchorMin, anchorMax, pivot, sizeDelta, anchored;
        Rect expected;  // canvas units, from the canvas's bottom left (1280 x 720)
    };
    const Case cases[] = {
        {"centred",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {100, 50},
         {0, 0},
         {590, 335, 100, 50}},
        {"centred, moved",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {100, 50},
         {10, -20},
         {600, 315, 100, 50}},
        {"bottom left corner", {0, 0}, {0, 0}, {0, 0}, {200, 100}, {10, 20}, {10, 20, 200, 100}},
        {"top right corner", {1, 1}, {1, 1}, {1, 1}, {100, 100}, {-10, -10}, {1170, 610, 100, 100}},
        {"pivot on the left edge",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0.5f},
         {100, 100},
         {0, 0},
         {640, 310, 100, 100}},
        {"stretched over the parent",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {0, 0},
         {0, 0, 1280, 720}},
        {"stretched with margins",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {-40, -20},
         {0, 0},
         {20, 10, 1240, 700}},
        {"stretched, pivot bottom left, moved",
         {0, 0},
         {1, 1},
         {0, 0},
         {-40, -20},
         {20, 10},
         {20, 10, 1240, 700}},
        {"bar across the top", {0, 1}, {1, 1}, {0.5f, 1}, {0, 80}, {0, 0}, {0, 640, 1280, 80}},
        {"column on the right half",
         {0.5f, 0},
         {1, 1},
         {1, 0},
         {-10, 0},
         {0, 0},
         {650, 0, 630, 720}},
    };
    SceneNode* canvas = MakeCanvas();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rectangles from earlier cases stay under the canvas; siblings do not influence each
        // other's layout.
        RectTransform* r =
            MakeRect(canvas, c.name, c.anchorMin, c.anchorMax, c.pivot, c.sizeDelta, c.anchored);
        ExpectRectNear(r->CanvasRect(), c.expected);
        // The same numbers serve for both checks because the window has the reference size, so one
        // canvas unit is one pixel.
        ExpectRectNear(r->ScreenRect(), c.expected);
        // The anchored position has to read back as it was given, whatever pivot and anchors it
        // was resolved through.
        EXPECT_NEAR(r->AnchoredPosition().x, c.anchored.x, 1e-3f);
        EXPECT_NEAR(r->AnchoredPosition().y, c.anchored.y, 1e-3f);
    }
}

TEST_F(UILayout, NestedRectanglesResolveInsideTheirParentAndScaleToTheScreen) {
    SceneNode* canvas = MakeCanvas();
    RectTransform* panel = MakeRect(canvas, "Panel", {0, 0}, {0, 0}, {0, 0}, {400, 200}, {100, 50});
    RectTransform* child =
        MakeRect(&panel->Node(), "Child", {1, 1}, {1, 1}, {1, 1}, {50, 20}, {-5, -5});
    RectTransform* fill = MakeRect(&panel->Node(), "Fill", {0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0});
    // The panel spans (100, 50) to (500, 250). The child's top right corner sits 5 units inside
    // the panel's, at (495, 245), so its bottom left is (445, 225).
    ExpectRectNear(child->CanvasRect(), {100 + 400 - 55, 50 + 200 - 25, 50, 20});
    // Anchors from 0 to 0.5 across and 0 to 1 up give half of the panel's 400 and all of its 200.
    ExpectRectNear(fill->CanvasRect(), {100, 50, 200, 200});

    // A window twice the reference size doubles every screen rectangle.
    Screen::SetSize(2560, 1440);
    UIModule::Layout(scene);
    // Canvas units are unchanged by the larger window; the factor 2 shows up in the screen
    // rectangle alone.
    ExpectRectNear(child->CanvasRect(), {445, 225, 50, 20});
    ExpectRectNear(child->ScreenRect(), {890, 450, 100, 40});
    // Also in pixels: 890 + 100 / 2 = 940 and 450 + 40 / 2 = 470.
    Vec2 centre = child->ScreenCenter();
    EXPECT_NEAR(centre.x, 940, 1e-3f);
    EXPECT_NEAR(centre.y, 470, 1e-3f);
}

TEST_F(UILayout, AnchoredPlacementSurvivesAParentChangingSize) {
    SceneNode* canvasNode = MakeCanvas();
    auto* scaler = canvasNode->GetComponent<CanvasScaler>();
    // Keeps one unit per pixel, so a larger window makes the canvas itself larger. Under the other
    // mode the change would mostly go into the scale and the parent would hardly resize.
    scaler->uiScaleMode = ScaleMode::ConstantPixelSize;
    RectTransform* corner =
        MakeRect(canvasNode, "Coins", {1, 1}, {1, 1}, {1, 1}, {100, 40}, {-10, -10});
    RectTransform* panel =
        MakeRect(canvasNode, "Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 200});
    RectTransform* inner =
        MakeRect(&panel->Node(), "Inner", {0, 0}, {0, 0}, {0, 0}, {20, 20}, {5, 5});

    Screen::SetSize(1920, 1080);  // a wider window: the corner element follows its corner
    engine.Frame(1 / 60.0f);
    // The top right corner stays 10 units inside the canvas's: left edge 1920 - 10 - 100, bottom
    // 1080 - 10 - 40.
    ExpectRectNear(corner->CanvasRect(), {1920 - 110, 1080 - 50, 100, 40});
    EXPECT_NEAR(corner->AnchoredPosition().x, -10, 1e-3f);

    // The panel is centred at (960, 540), so growing to 400 x 300 moves its bottom left to (760,
    // 390), and the inner element goes along, 5 units in. No layout call is needed before reading
    // the rectangle.
    panel->sizeDelta = {400, 300};  // the inner element keeps its place at the bottom left
    ExpectRectNear(inner->CanvasRect(), {960 - 200 + 5, 540 - 150 + 5, 20, 20});
    EXPECT_NEAR(inner->AnchoredPosition().y, 5, 1e-3f);

    inner->pivot = {1, 1};  // a new pivot keeps the anchored position, so the rectangle moves
    // The same anchored point (765, 395) is now the top right corner instead of the bottom left,
    // so the rectangle shifts by its own size of 20 each way.
    ExpectRectNear(inner->CanvasRect(), {960 - 200 + 5 - 20, 540 - 150 + 5 - 20, 20, 20});
}

TEST_F(UILayout, MovingTheTransformMovesTheRectangle) {
    SceneNode* canvas = MakeCanvas();
    RectTransform* corner =
        MakeRect(canvas, "Corner", {0, 0}, {0, 0}, {0.5f, 0.5f}, {40, 40}, {100, 100});
    RectTransform* other =
        MakeRect(canvas, "Other", {1, 1}, {1, 1}, {0.5f, 0.5f}, {10, 10}, {-100, -100});

    // A world move (as tweens do) changes the anchored position.
    corner->GetTransform().SetPosition({300, 200, 0});
    // The layout has to take the moved transform as the new placement instead of restoring (100,
    // 100). With anchors at the canvas's bottom left, the world position and the anchored position
    // are the same numbers.
    UIModule::Layout(scene);
    EXPECT_NEAR(corner->AnchoredPosition().x, 300, 1e-3f);
    EXPECT_NEAR(corner->AnchoredPosition().y, 200, 1e-3f);

    // Reparenting keeping the world pose, then zeroing the local position, leaves the node on
    // its new parent's pivot: the layout must not put the old anchored position back.
    corner->GetTransform().SetParent(&other->GetTransform(), true);
    // Still centred on (300, 200): keeping the world pose means the anchored position is worked
    // out anew against the other parent.
    ExpectRectNear(corner->CanvasRect(), {280, 180, 40, 40});
    corner->GetTransform().SetLocalPosition({0, 0, 0});
    engine.Frame(1 / 60.0f);
    // The other node's pivot is at (1280 - 100, 720 - 100), so a 40 x 40 rectangle centred there
    // starts at (1160, 600).
    ExpectRectNear(corner->CanvasRect(), {1180 - 20, 620 - 20, 40, 40});
}

TEST_F(UILayout, CopiesPlaceThemselvesByTheirAnchoredPositionUnderTheirNewParent) {
    SceneNode* canvas = MakeCanvas();
    // Both parents are 300 x 300 and differ just in place, so a copy that kept its old world
    // position would show up at (240, 240) instead of near the top right.
    RectTransform* bottomLeft =
        MakeRect(canvas, "BottomLeft", {0, 0}, {0, 0}, {0, 0}, {300, 300}, {0, 0});
    RectTransform* topRight =
        MakeRect(canvas, "TopRight", {1, 1}, {1, 1}, {1, 1}, {300, 300}, {0, 0});
    RectTransform* item =
        MakeRect(&bottomLeft->Node(), "Item", {1, 1}, {1, 1}, {1, 1}, {50, 50}, {-10, -10});
    ExpectRectNear(item->CanvasRect(), {240, 240, 50, 50});

    auto tmpl = NodeTemplate::FromNode(item->Node(), "Item");
    SceneNode* copy = scene.Instantiate(*tmpl, &topRight->GetTransform());
    auto* copyRect = copy->GetComponent<RectTransform>();
    EXPECT_NEAR(copyRect->AnchoredPosition().x, -10, 1e-3f);
    // The new parent's top right corner is the canvas's, so the copy ends 10 units inside (1280,
    // 720) and starts 60 in.
    ExpectRectNear(copyRect->CanvasRect(), {1280 - 60, 720 - 60, 50, 50});
}

TEST_F(UILayout, RotationAndScaleComeFromTheNodeTransform) {
    SceneNode* canvas = MakeCanvas();
    RectTransform* bar = MakeRect(canvas, "Bar", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0.5f}, {100, 20});

    // A positive turn about z is counter-clockwise on screen: the bar's right end points up.
    bar->GetTransform().SetLocalEulerAngles({0, 0, 90});
    auto corners = bar->WorldCorners();
    // Corners count round from the bottom left, which puts the bottom right at index 3. Turned by
    // 90 degrees about the pivot at (640, 360), the local (100, -10) becomes (10, 100).
    Vec3 bottomRight = corners[3];  // local (100, -10)
    EXPECT_NEAR(bottomRight.x, 640 + 10, 1e-3f);
    EXPECT_NEAR(bottomRight.y, 360 + 100, 1e-3f);
    // The screen rectangle is the upright box around the turned corners, so the 100 x 20 bar reads
    // as 20 wide and 100 high.
    ExpectRectNear(bar->ScreenRect(), {630, 360, 20, 100});

    // Undone first, so that the scale is checked alone. The pivot on the left edge stays at 640,
    // while the height of 60 spreads evenly about 360 and starts at 330.
    bar->GetTransform().SetLocalEulerAngles({0, 0, 0});
    bar->GetTransform().SetLocalScale({2, 3, 1});
    ExpectRectNear(bar->ScreenRect(), {640, 330, 200, 60});
    // Scale does not change the layout size.
    EXPECT_NEAR(bar->Size().x, 100, 1e-4f);
}

TEST_F(UILayout, WorldSpaceCanvasKeepsItsPlacementAndProjectsThroughItsCamera) {
    SceneNode* camNode = scene.CreateNode("Camera");
    auto* cam = camNode->AddComponent<Camera>();
    // Built detached and then adopted, as the scene loader does, so the fields are set
    // before the canvas wakes.
    auto tree = std::make_unique<SceneNode>("Bars");
    tree->GetTransform().SetPosition({0, 0, 10});
    tree->GetTransform().SetLocalScale({0.01f, 0.01f, 0.01f});
    auto* canvas = tree->AddComponent<Canvas>();
    canvas->renderMode = RenderMode::WorldSpace;
    // Names its camera directly; the camera node carries no main camera tag that could stand in
    // for it.
    canvas->worldCamera = Ref<Camera>(cam);
    auto* rect = tree->AddComponent<RectTransform>();
    rect->sizeDelta = {200, 100};
    SceneNode* bars = scene.Adopt(std::move(tree));
    UIModule::Layout(scene);
    // Unlike a screen canvas, whose node the layout sets from the window, this one keeps the
    // position it was given.
    EXPECT_EQ(bars->GetTransform().Position(), (Vec3{0, 0, 10}));
    // 2 x 1 world units, 10 units ahead, seen through a 60 degree vertical view.
    float pixelsPerUnit = 360 / (std::tan(30 * Deg2Rad) * 10);
    // The scale of 0.01 turns 200 x 100 units into 2 x 1 in the world. At 10 units away half the
    // view height is tan(30°) x 10, about 5.77 units for 360 pixels, so one unit is about 62.4
    // pixels and the rectangle about 124.7 x 62.4.
    Rect screen = rect->ScreenRect();
    EXPECT_NEAR(screen.Center().x, 640, 1e-2f);
    EXPECT_NEAR(screen.Center().y, 360, 1e-2f);
    EXPECT_NEAR(screen.width, 2 * pixelsPerUnit, 1e-2f);
    EXPECT_NEAR(screen.height, pixelsPerUnit, 1e-2f);
}

}  // namespace
