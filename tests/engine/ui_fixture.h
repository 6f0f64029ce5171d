// A headless engine with the UI module, a fixed window size and helpers to build UI trees.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/app/engine.h"
#include "engine/render/camera.h"
#include "engine/render/render_components.h"
#include "engine/render/screen.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_module.h"

// Base for the UI tests: it owns an engine with a UIModule attached, builds canvases, rectangles
// and images in the engine's scene, and plays pointer input into them. Members initialise in
// declaration order, so `engine` has to stay ahead of the two references taken from it. The screen
// size is global, which is why it is set before a test and put back afterwards. Tests build a tree
// first, then feed pointer states, each of which runs one frame.
struct UIFixture : ::testing::Test {
    Engine engine;
    Scene& scene = engine.GetScene();
    UIModule& ui = engine.AddModule(std::make_unique<UIModule>());

    void SetUp() override {
        Screen::SetSize(1280, 720);
        RegisterUIComponents();
        RegisterRenderComponents();
    }
    void TearDown() override { Screen::SetSize(1280, 720); }

    // An overlay canvas whose units match the 1280 x 720 reference resolution.
    SceneNode* MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
        SceneNode* n = scene.CreateNode(name);
        auto* scaler = n->AddComponent<CanvasScaler>();
        scaler->referenceResolution = {1280, 720};
        auto* c = n->AddComponent<Canvas>();
        c->sortingOrder = sortingOrder;
        return n;
    }

    // Anchors, pivot and size are filled in before the anchored position is applied, because that
    // position is measured from the anchors to the pivot.
    RectTransform* MakeRect(SceneNode* parent, const std::string& name, Vec2 anchorMin,
                            Vec2 anchorMax, Vec2 pivot, Vec2 sizeDelta, Vec2 anchored = {}) {
        SceneNode* n = scene.CreateNode(name, &parent->GetTransform());
        auto* r = n->AddComponent<RectTransform>();
        r->anchorMin = anchorMin;
        r->anchorMax = anchorMax;
        r->pivot = pivot;
        r->sizeDelta = sizeDelta;
        r->SetAnchoredPosition(anchored);
        return r;
    }

    // A centred image of `size` at `anchored` (canvas units from the parent's centre).
    Image* MakeImage(SceneNode* parent, const std::string& name, Vec2 size, Vec2 anchored = {}) {
        RectTransform* r =
            MakeRect(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, size, anchored);
        return r->Node().AddComponent<Image>();
    }

    // Queues one pointer state and runs a frame at once, so its effects can be checked as soon as
    // the call returns. A click therefore spans two frames: down and held together, then up with
    // held already false.
    void Feed(bool down, bool held, bool up, Vec2 position) {
        ui.FeedPointer({down, held, up, position, {}});
        engine.Frame(1 / 60.0f);
    }
    void Press(Vec2 p) { Feed(true, true, false, p); }
    void Hold(Vec2 p) { Feed(false, true, false, p); }
    void Release(Vec2 p) { Feed(false, false, true, p); }
    void Click(Vec2 p) {
        Press(p);
        Release(p);
    }
};

inline void ExpectRectNear(const Rect& actual, const Rect& expected, float tol = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.width, expected.width, tol);
    EXPECT_NEAR(actual.height, expected.height, tol);
}
