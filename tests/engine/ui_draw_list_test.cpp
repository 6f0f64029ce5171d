// The kept draw list: what changes between calls without touching the scene's structure
// (rectangle fields, a group's pointer blocking, the screen size) still reaches it.
#include <gtest/gtest.h>

#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "tests/engine/ui_fixture.h"

namespace {

struct UIDrawList : UIFixture {
    Rect RectOf(const Graphic* g) {
        for (const UIDrawItem& item : DrawItems(scene))
            if (item.graphic == g) return item.rect;
        ADD_FAILURE() << "not drawn";
        return {};
    }
};

TEST_F(UIDrawList, FieldChangesAreLaidOutAtTheNextCall) {
    SceneNode* canvas = MakeCanvas();
    RectTransform* panel =
        MakeRect(canvas, "Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 200});
    panel->Node().AddComponent<Image>();
    // Stretched over its parent less a margin of 20 on each side.
    RectTransform* fill =
        MakeRect(&panel->Node(), "Fill", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-40, -40});
    Image* image = fill->Node().AddComponent<Image>();
    ExpectRectNear(RectOf(image), {-180, -80, 360, 160});

    panel->sizeDelta = {600, 300};  // the parent grows: the child follows
    ExpectRectNear(RectOf(image), {-280, -130, 560, 260});
    fill->pivot = {0, 0};
    ExpectRectNear(RectOf(image), {0, 0, 560, 260});
    Screen::SetSize(2560, 1440);  // the canvas doubles its scale, its units stay
    ExpectRectNear(RectOf(image), {0, 0, 560, 260});
    EXPECT_NEAR(fill->ScreenRect().width, 1120, 1e-2f);
}

TEST_F(UIDrawList, AGroupLettingThePointerThroughIsSeenWithoutAStructureChange) {
    SceneNode* canvas = MakeCanvas();
    Image* below = MakeImage(canvas, "Below", {200, 200});
    Image* above = MakeImage(canvas, "Above", {200, 200});
    auto* group = above->Node().AddComponent<CanvasGroup>();
    EXPECT_EQ(EventSystem::Raycast(scene, {640, 360}), above);
    group->blocksRaycasts = false;
    EXPECT_EQ(EventSystem::Raycast(scene, {640, 360}), below);
    group->blocksRaycasts = true;
    EXPECT_EQ(EventSystem::Raycast(scene, {640, 360}), above);
}

// Turning scenery on and off leaves the kept list alone; turning off a plain node that
// carries a canvas takes that canvas's graphics out, and back in when it returns.
TEST_F(UIDrawList, OnlyNodesHoldingInterfacePartsChangeItWhenTurnedOnOrOff) {
    SceneNode* canvas = MakeCanvas();
    Image* hud = MakeImage(canvas, "Hud", {100, 100});
    SceneNode* scenery = scene.CreateNode("Scenery");
    scene.CreateNode("Lamp", &scenery->GetTransform());
    SceneNode* carrier = scene.CreateNode("Carrier");
    SceneNode* label = MakeCanvas("Label", 0);
    label->GetComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
    label->GetTransform().SetParent(&carrier->GetTransform());
    Image* tag = MakeImage(label, "Tag", {10, 10});
    auto drawn = [&] { return GraphicsInDrawOrder(scene); };
    EXPECT_EQ(drawn(), (std::vector<Graphic*>{tag, hud}));

    uint64_t version = scene.InterfaceVersion();
    scenery->SetActive(false);
    scenery->SetActive(true);
    EXPECT_EQ(scene.InterfaceVersion(), version);
    carrier->SetActive(false);
    EXPECT_NE(scene.InterfaceVersion(), version);
    EXPECT_EQ(drawn(), (std::vector<Graphic*>{hud}));
    carrier->SetActive(true);
    EXPECT_EQ(drawn(), (std::vector<Graphic*>{tag, hud}));
    hud->SetEnabled(false);
    EXPECT_EQ(drawn(), (std::vector<Graphic*>{tag}));
}

// Scenery made, moved, reordered and destroyed (the tiles of a road being drawn) leaves the
// kept list alone; a node that carries a canvas does not, whether it is moved, put in
// another place among its siblings, added or destroyed.
TEST_F(UIDrawList, OnlyNodesHoldingInterfacePartsChangeItWhenMadeMovedOrDestroyed) {
    SceneNode* canvas = MakeCanvas();
    Image* hud = MakeImage(canvas, "Hud", {100, 100});
    SceneNode* scenery = scene.CreateNode("Scenery");
    auto drawn = [&] { return GraphicsInDrawOrder(scene); };
    EXPECT_EQ(drawn(), (std::vector<Graphic*>{hud}));

    uint64_t version = scene.InterfaceVersion();
    SceneNode* tile = scene.CreateNode("Tile", &scenery->GetTransform());
    scene.CreateNode("Model", &tile->GetTransform());
    tile->GetTransform().SetParent(nullptr);
    tile->GetTransform().SetAsFirstSibling();
    scene.Destroy(tile);
    engine.Frame(1 / 60.0f);
    EXPECT_EQ(scene.InterfaceVersion(), version);

    // A world-space label on a carrier: made, reordered before the overlay, destroyed.
    SceneNode* carrier = scene.CreateNode("Carrier", &scenery->GetTransform());
    SceneNode* label = MakeCanvas("Label", 0);
    label->GetComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
    Image* tag = MakeImage(label, "Tag", {10, 10});
    label->GetTransform().SetParent(&carrier->GetTransform());
    EXPECT_EQ(drawn(), (std::vector<Graphic*>{tag, hud}));
    Image* second = MakeImage(canvas, "Second", {100, 100});
    EXPECT_EQ(drawn(), (std::vector<Graphic*>{tag, hud, second}));
    second->GetTransform().SetAsFirstSibling();
    EXPECT_EQ(drawn(), (std::vector<Graphic*>{tag, second, hud}));
    carrier->GetTransform().SetParent(&canvas->GetTransform());
    EXPECT_NE(scene.InterfaceVersion(), version);
    scene.Destroy(carrier);
    engine.Frame(1 / 60.0f);
    EXPECT_EQ(drawn(), (std::vector<Graphic*>{second, hud}));
}

// The pointer held still over an overlay that moves away from under it stops hitting it.
TEST_F(UIDrawList, AStillPointerFollowsAnOverlayThatMoves) {
    SceneNode* canvas = MakeCanvas();
    Image* image = MakeImage(canvas, "Image", {100, 100});
    EXPECT_EQ(EventSystem::Raycast(scene, {640, 360}), image);
    image->GetTransform().Translate({300, 0, 0}, Space::World);
    EXPECT_EQ(EventSystem::Raycast(scene, {640, 360}), nullptr);
    EXPECT_EQ(EventSystem::Raycast(scene, {940, 360}), image);
}

}  // namespace
