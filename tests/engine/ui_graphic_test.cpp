// Graphic meshes, outlines, opacity and draw order.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/canvas_group.h"
#include "engine/ui/outline.h"
#include "tests/engine/ui_fixture.h"

namespace {

// Total triangle area and vertex bounds of a mesh. The bounds start inverted, so the first vertex
// replaces both corners, and a mesh without vertices keeps min above max.
struct MeshStats {
    float area = 0;
    Vec2 min{1e9f, 1e9f}, max{-1e9f, -1e9f};
};

// Sums the area triangle by triangle from the index list, while the bounds come from the vertex
// list, so a vertex that no triangle uses would still widen them. Overlapping triangles count
// twice, which lets the area check notice them.
MeshStats Measure(const UIMesh& mesh) {
    MeshStats s;
    // Adding 2 to the index, rather than subtracting from the unsigned size, keeps the test
    // correct for an empty list and ignores an incomplete last triple.
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        Vec3 a = mesh.vertices[mesh.indices[i]].position;
        Vec3 b = mesh.vertices[mesh.indices[i + 1]].position;
        Vec3 c = mesh.vertices[mesh.indices[i + 2]].position;
        // Half the cross product of two edges is the triangle's area; the absolute value makes the
        // winding irrelevant.
        s.area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    for (auto& v : mesh.vertices) {
        s.min = {std::min(s.min.x, v.position.x), std::min(s.min.y, v.position.y)};
        s.max = {std::max(s.max.x, v.position.x), std::max(s.max.y, v.position.y)};
    }
    return s;
}

using UIGraphic = UIFixture;

// Checks each fill by two measures together: the area shows how much is covered, and the bounds
// show which side or corner it grew from. Neither is enough alone, since a quarter filled from the
// left and one filled from the right have the same area.
TEST_F(UIGraphic, FilledImagesCoverTheirFillAmountFromTheirOrigin) {
    struct Case {
        const char* name;
        FillMethod method;
        int origin;
        bool clockwise;
        float amount;
        float areaFraction;
        Rect bounds;  // of the filled part, in the image's space (-50..50 square)
    };
    // Bounds follow from the 100 x 100 square around the origin. Filling 0.6 from the top reaches
    // down to 50 - 60 = -10. A clockwise quarter from the bottom sweeps towards the left, giving
    // the lower left 50 x 50. Half of a radial 90 is cut along a diagonal, so its bounds are still
    // the full square while its area is 5000.
    const Case cases[] = {
        {"horizontal from the left",
         FillMethod::Horizontal,
         0,
         true,
         0.25f,
         0.25f,
         {-50, -50, 25, 100}},
        {"horizontal from the right",
         FillMethod::Horizontal,
         1,
         true,
         0.25f,
         0.25f,
         {25, -50, 25, 100}},
        {"vertical from the bottom",
         FillMethod::Vertical,
         0,
         true,
         0.6f,
         0.6f,
         {-50, -50, 100, 60}},
        {"vertical from the top", FillMethod::Vertical, 1, true, 0.6f, 0.6f, {-50, -10, 100, 60}},
        {"radial 360 half, clockwise from the bottom",
         FillMethod::Radial360,
         0,
         true,
         0.5f,
         0.5f,
         {-50, -50, 50, 100}},
        {"radial 360 quarter, clockwise from the bottom",
         FillMethod::Radial360,
         0,
         true,
         0.25f,
         0.25f,
         {-50, -50, 50, 50}},
        {"radial 360 quarter, counter-clockwise from the bottom",
         FillMethod::Radial360,
         0,
         false,
         0.25f,
         0.25f,
         {0, -50, 50, 50}},
        {"radial 360 quarter, clockwise from the top",
         FillMethod::Radial360,
         2,
         true,
         0.25f,
         0.25f,
         {0, 0, 50, 50}},
        {"radial 360 full", FillMethod::Radial360, 0, true, 1, 1, {-50, -50, 100, 100}},
        {"radial 180 half from the bottom",
         FillMethod::Radial180,
         0,
         true,
         0.5f,
         0.5f,
         {-50, -50, 50, 100}},
        {"radial 90 half from the bottom left",
         FillMethod::Radial90,
         0,
         true,
         0.5f,
         0.5f,
         {-50, -50, 100, 100}},
        {"radial 90 full", FillMethod::Radial90, 3, false, 1, 1, {-50, -50, 100, 100}},
    };
    SceneNode* canvas = MakeCanvas();
    Image* img = MakeImage(canvas, "Food", {100, 100});
    img->type = ImageType::Filled;
    UIMesh mesh;
    // One mesh object serves all cases, so BuildMesh has to replace the old content; leftovers
    // from an earlier case would show up as extra area or wider bounds.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        img->fillMethod = c.method;
        img->fillOrigin = c.origin;
        img->fillClockwise = c.clockwise;
        img->fillAmount = c.amount;
        img->BuildMesh(mesh);
        MeshStats s = Measure(mesh);
        EXPECT_NEAR(s.area, c.areaFraction * 100 * 100, 1e-1f);
        ExpectRectNear(Rect::MinMax(s.min, s.max), c.bounds, 1e-2f);
        for (auto& v : mesh.vertices) {  // texture coordinates follow the position
            // Maps -50..50 to 0..1, so a vertex at x = 0 must sample u = 0.5. A partial fill thus
            // crops the picture instead of squeezing it into the filled part.
            EXPECT_NEAR(v.uv.x, (v.position.x + 50) / 100, 1e-4f);
            EXPECT_NEAR(v.uv.y, (v.position.y + 50) / 100, 1e-4f);
        }
    }
    // An empty fill must give no triangles at all, not triangles of zero area.
    img->fillAmount = 0;
    img->BuildMesh(mesh);
    EXPECT_EQ(mesh.TriangleCount(), 0u);
    // The fill amount is still 0 here, so the full area of 10000 shows that a Simple image ignores
    // it.
    img->type = ImageType::Simple;
    img->BuildMesh(mesh);
    EXPECT_NEAR(Measure(mesh).area, 100 * 100, 1e-2f);
}

TEST_F(UIGraphic, OutlineDrawsFourShiftedCopiesBehindTheGraphicWhileEnabled) {
    SceneNode* canvas = MakeCanvas();
    Image* img = MakeImage(canvas, "RoadButton", {100, 40});
    img->color = {1, 1, 1, 0.5f};
    auto* outline = img->Node().AddComponent<Outline>();
    outline->effectColor = {1, 0.8f, 0, 1};
    outline->effectDistance = {3, -2};

    UIMesh mesh;
    img->BuildMesh(mesh);
    // Four copies plus the graphic make five quads: 5 x 4 = 20 vertices and 5 x 2 = 10 triangles.
    // This is an ASSERT because the checks below index up to vertex 16.
    ASSERT_EQ(mesh.vertices.size(), 20u);
    EXPECT_EQ(mesh.TriangleCount(), 10u);
    // The copies come first (drawn behind), offset by (+-3, +-2), in the effect colour with
    // the graphic's opacity.
    EXPECT_EQ(mesh.vertices[0].position.x, -50 + 3.0f);
    // The 100 x 40 image has its bottom left corner at (-50, -20), so the first copy, shifted by
    // (3, -2), starts at (-47, -22). Vertex 12 opens the fourth copy, which has the opposite
    // shift.
    EXPECT_EQ(mesh.vertices[0].position.y, -20 - 2.0f);
    EXPECT_EQ(mesh.vertices[12].position.x, -50 - 3.0f);
    EXPECT_EQ(mesh.vertices[12].position.y, -20 + 2.0f);
    // The alpha is the effect's 1 times the graphic's 0.5; the red, green and blue come from the
    // effect alone.
    EXPECT_EQ(mesh.vertices[0].color, (Color{1, 0.8f, 0, 0.5f}));
    EXPECT_EQ(mesh.vertices[16].position.x, -50.0f);
    EXPECT_EQ(mesh.vertices[16].color, img->color);
    // Each quad's indices must be offset to its own vertices and stay inside the 20 that exist.
    for (uint32_t i : mesh.indices) EXPECT_LT(i, 20u);

    // Switching the effect off must mark the graphic's mesh as out of date by itself, otherwise
    // the outline would stay until something else changed.
    outline->SetEnabled(false);
    EXPECT_TRUE(img->VerticesDirty());
    img->BuildMesh(mesh);
    EXPECT_EQ(mesh.vertices.size(), 4u);
}

TEST_F(UIGraphic, CrossFadeAndCanvasGroupsSetTheDrawnOpacity) {
    SceneNode* canvas = MakeCanvas();
    Image* bg = MakeImage(canvas, "PopupBackground", {100, 100});
    bg->color = {0.04f, 0.04f, 0.04f, 0.6f};
    // Sets the value the fade starts from, so progress can be read directly as elapsed time over
    // duration.
    bg->SetRendererAlpha(0);
    bg->CrossFadeAlpha(1, 0.4f, true);
    engine.Clock().SetTimeScale(0);  // the fade ignores the paused clock
    engine.RunFrames(12, 0.02f);     // 0.24 s of unscaled time
    EXPECT_NEAR(bg->RendererAlpha(), 0.24f / 0.4f, 1e-3f);
    // Brings the total to 0.64 s, well past the 0.4 s duration, to show that the fade stops at its
    // target and does not overshoot.
    engine.RunFrames(20, 0.02f);
    EXPECT_FLOAT_EQ(bg->RendererAlpha(), 1);
    // The drawn alpha is the colour's own alpha times the renderer alpha, here 0.6 x 1; the fade
    // does not overwrite the colour.
    EXPECT_NEAR(bg->DrawColor().a, 0.6f, 1e-6f);

    canvas->AddComponent<CanvasGroup>()->alpha = 0.5f;
    bg->Node().AddComponent<CanvasGroup>()->alpha = 0.5f;
    // Groups on the node and on its ancestors multiply: 0.6 x 0.5 x 0.5 = 0.15.
    EXPECT_NEAR(bg->DrawColor().a, 0.15f, 1e-6f);

    // A fade that respects the time scale stands still while the clock is paused, and a new
    // fade replaces the running one.
    bg->CrossFadeAlpha(0, 0.2f, false);
    engine.RunFrames(5, 0.02f);
    EXPECT_FLOAT_EQ(bg->RendererAlpha(), 1);
    engine.Clock().SetTimeScale(1);
    // A zero duration applies the target immediately, before any frame runs.
    bg->CrossFadeAlpha(0.5f, 0, false);
    EXPECT_FLOAT_EQ(bg->RendererAlpha(), 0.5f);
    // These 0.4 s of running clock would be enough for the earlier 0.2 s fade to reach 0, so a
    // steady 0.5 proves that it was dropped.
    engine.RunFrames(20, 0.02f);
    EXPECT_FLOAT_EQ(bg->RendererAlpha(), 0.5f);
}

TEST_F(UIGraphic, DrawOrderPutsOverlaysAboveWorldCanvasesAndSortsBySortingOrder) {
    // This tree is built detached so that the render mode is already set when the scene takes it
    // over. Its image sits on the canvas node itself, so it is listed as "World".
    auto worldTree = std::make_unique<SceneNode>("World");
    worldTree->AddComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
    worldTree->AddComponent<Image>();
    scene.Adopt(std::move(worldTree));
    // Created before "Base" although it sorts above it, so creation order alone cannot produce the
    // expected list.
    SceneNode* top = MakeCanvas("Top", 2);
    SceneNode* base = MakeCanvas("Base", 0);
    MakeImage(top, "TopImage", {10, 10});
    Image* panel = MakeImage(base, "Panel", {10, 10});
    MakeImage(&panel->Node(), "PanelChild", {10, 10});
    MakeImage(base, "After", {10, 10});
    // A nested canvas sorting on its own leaves its parent's group.
    SceneNode* nested = scene.CreateNode("Nested", &base->GetTransform());
    auto* nestedCanvas = nested->AddComponent<Canvas>();
    nestedCanvas->overrideSorting = true;
    // Order 1 falls between Base at 0 and Top at 2, which places the nested image after all of
    // Base's own images.
    nestedCanvas->sortingOrder = 1;
    MakeImage(nested, "NestedImage", {10, 10});
    // Outside any canvas nothing is drawn; a disabled canvas hides its content.
    MakeImage(scene.CreateNode("Loose"), "LooseImage", {10, 10});
    // With order 9 its image would come last if the disabled canvas still counted.
    SceneNode* off = MakeCanvas("Off", 9);
    MakeImage(off, "OffImage", {10, 10});
    off->GetComponent<Canvas>()->SetEnabled(false);

    std::vector<std::string> names;
    for (Graphic* g : GraphicsInDrawOrder(scene)) names.push_back(g->Name());
    // Within one canvas a parent precedes its children and siblings keep their creation order:
    // Panel, PanelChild, After.
    EXPECT_EQ(names, (std::vector<std::string>{"World", "Panel", "PanelChild", "After",
                                               "NestedImage", "TopImage"}));
}

}  // namespace
