#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

void Canvas::Reflect(FieldVisitor& v) {
    v.Field("renderMode", renderMode, {"ScreenSpaceOverlay", "WorldSpace"});
    v.Field("sortingOrder", sortingOrder);
    v.Field("overrideSorting", overrideSorting);
    v.Field("worldCamera", worldCamera);
    v.Field("receivesPointer", receivesPointer);
}

void Canvas::Awake() {
    if (!Node().GetComponent<RectTransform>()) Node().AddComponent<RectTransform>();
}

bool Canvas::IsRootCanvas() const {
    SceneNode* parent = Node().Parent();
    return !parent || !parent->GetComponentInParent<Canvas>();
}

Canvas* Canvas::RootCanvas() {
    Canvas* root = this;
    for (SceneNode* n = Node().Parent(); n; n = n->Parent())
        if (Canvas* c = n->GetComponent<Canvas>()) root = c;
    return root;
}

float Canvas::ScaleFactor() const {
    if (renderMode != RenderMode::ScreenSpaceOverlay || !IsRootCanvas()) return 1;
    const CanvasScaler* scaler = Node().GetComponent<CanvasScaler>();
    if (!scaler || !scaler->Enabled()) return 1;
    float s = scaler->ComputeScaleFactor(Screen::Size());
    return s > 1e-6f ? s : 1e-6f;
}

const Camera* Canvas::EventCamera() const {
    const Canvas* root = const_cast<Canvas*>(this)->RootCanvas();
    if (root->renderMode == RenderMode::ScreenSpaceOverlay) return nullptr;
    if (root->worldCamera) return root->worldCamera.Get();
    return Camera::Main();
}

void CanvasScaler::Reflect(FieldVisitor& v) {
    v.Field("uiScaleMode", uiScaleMode, {"ConstantPixelSize", "ScaleWithScreenSize"});
    v.Field("scaleFactor", scaleFactor);
    v.Field("referenceResolution", referenceResolution);
    v.Field("screenMatchMode", screenMatchMode, {"MatchWidthOrHeight", "Expand", "Shrink"});
    v.Field("matchWidthOrHeight", matchWidthOrHeight);
}

float CanvasScaler::ComputeScaleFactor(Vec2 screen) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    float rw = screen.x / referenceResolution.x, rh = screen.y / referenceResolution.y;
    switch (screenMatchMode) {
        case ScreenMatchMode::Expand:
            return std::min(rw, rh);
        case ScreenMatchMode::Shrink:
            return std::max(rw, rh);
        case ScreenMatchMode::MatchWidthOrHeight:
            break;
    }
    // Blend in log space so that matching halfway treats doubling and halving alike.
    float m = Clamp01(matchWidthOrHeight);
    return std::exp2(Lerp(std::log2(rw), std::log2(rh), m));
}

namespace {
struct DrawGroup {
    int rank;  // world-space canvases below screen overlays
    int sortingOrder;
    size_t sequence;
    std::vector<Graphic*> graphics;
};

void Collect(const SceneNode& node, int group, std::vector<DrawGroup>& groups) {
    if (!node.ActiveSelf() || !node.Alive()) return;
    if (Canvas* c = node.GetComponent<Canvas>()) {
        if (!c->Enabled()) return;  // a disabled canvas hides everything below it
        if (group < 0 || c->overrideSorting) {
            Canvas* root = c->RootCanvas();
            groups.push_back({root->renderMode == RenderMode::WorldSpace ? 0 : 1,
                              c->sortingOrder,
                              groups.size(),
                              {}});
            group = int(groups.size() - 1);
        }
    }
    if (group >= 0)
        for (Graphic* g : node.GetComponents<Graphic>())
            if (g->Enabled()) groups[size_t(group)].graphics.push_back(g);
    for (auto& child : node.Children()) Collect(*child, group, groups);
}
}  // namespace

std::vector<Graphic*> GraphicsInDrawOrder(Scene& scene) {
    std::vector<DrawGroup> groups;
    for (auto& top : scene.Root().Children()) Collect(*top, -1, groups);
    std::stable_sort(groups.begin(), groups.end(), [](const DrawGroup& a, const DrawGroup& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        return a.sequence < b.sequence;
    });
    std::vector<Graphic*> out;
    for (auto& g : groups) out.insert(out.end(), g.graphics.begin(), g.graphics.end());
    return out;
}
