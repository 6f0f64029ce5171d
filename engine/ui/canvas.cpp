// Canvases, the scaler, and the walk that lays out and orders what the canvases draw.
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <unordered_map>

#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas_group.h"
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
    RectTransform* rect = Node().GetComponent<RectTransform>();
    if (!rect) rect = Node().AddComponent<RectTransform>();
    rect->_ownCanvas = Ref<Canvas>(this);
    rect->_ownCanvasLooked = true;
}

const CanvasScaler* Canvas::Scaler() const {
    // A scaler added later announces itself when it wakes (CanvasScaler::Awake).
    if (!_scalerLooked) {
        _scalerLooked = true;
        _scaler = Ref<CanvasScaler>(Node().GetComponent<CanvasScaler>());
    }
    return _scaler.Get();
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
    const CanvasScaler* scaler = Scaler();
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

void CanvasScaler::Awake() {
    if (Canvas* c = Node().GetComponent<Canvas>()) {
        c->_scaler = Ref<CanvasScaler>(this);
        c->_scalerLooked = true;
    }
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
// What a component type is to the UI walk, found once per dynamic type: the walk visits every
// component of every canvas each frame, and failed casts are what it would spend its time on.
struct UIKinds {
    bool rect, canvas, group, graphic;
};

const UIKinds& KindsOf(const Component& c) {
    static std::unordered_map<const std::type_info*, UIKinds> cache;
    const std::type_info* type = &typeid(c);
    auto it = cache.find(type);
    if (it != cache.end()) return it->second;
    UIKinds k{dynamic_cast<const RectTransform*>(&c) != nullptr,
              dynamic_cast<const Canvas*>(&c) != nullptr,
              dynamic_cast<const CanvasGroup*>(&c) != nullptr,
              dynamic_cast<const Graphic*>(&c) != nullptr};
    return cache.emplace(type, k).first->second;
}

struct DrawGroup {
    int rank;  // world-space canvases below screen overlays
    int sortingOrder;
    size_t sequence;
    std::vector<UIDrawItem> items;
};

void Collect(const SceneNode& node, int group, Canvas* root, bool blocks, RectTransform* parentRect,
             Vec2 parentSize, std::vector<DrawGroup>& groups) {
    if (!node.ActiveSelf() || !node.Alive()) return;
    Canvas* canvas = nullptr;
    RectTransform* rect = nullptr;
    for (auto& c : node.Components()) {
        if (!c->Alive()) continue;
        Component* p = c.get();
        const UIKinds& k = KindsOf(*p);
        if (k.rect && !rect) rect = static_cast<RectTransform*>(p);
        if (k.canvas && !canvas) canvas = static_cast<Canvas*>(p);
        if (k.group && p->Enabled() && !static_cast<CanvasGroup*>(p)->blocksRaycasts)
            blocks = false;
    }
    if (canvas) {
        if (!canvas->Enabled()) return;  // a disabled canvas hides everything below it
        if (!root) root = canvas;
        if (group < 0 || canvas->overrideSorting) {
            groups.push_back({root->renderMode == RenderMode::WorldSpace ? 0 : 1,
                              canvas->sortingOrder,
                              groups.size(),
                              {}});
            group = int(groups.size() - 1);
        }
    }
    Vec2 size = rect ? rect->RefreshWithin(parentRect, parentSize) : Vec2{};
    if (group >= 0) {
        Rect local =
            rect ? Rect{-rect->pivot.x * size.x, -rect->pivot.y * size.y, size.x, size.y} : Rect{};
        for (auto& c : node.Components())
            if (c->Alive() && c->Enabled() && KindsOf(*c).graphic)
                groups[size_t(group)].items.push_back(
                    {static_cast<Graphic*>(c.get()), root, local, blocks});
    }
    for (auto& child : node.Children()) Collect(*child, group, root, blocks, rect, size, groups);
}
}  // namespace

std::vector<UIDrawItem> DrawItems(Scene& scene) {
    std::vector<DrawGroup> groups;
    for (auto& top : scene.Root().Children()) Collect(*top, -1, nullptr, true, nullptr, {}, groups);
    std::stable_sort(groups.begin(), groups.end(), [](const DrawGroup& a, const DrawGroup& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        return a.sequence < b.sequence;
    });
    std::vector<UIDrawItem> out;
    for (auto& g : groups) out.insert(out.end(), g.items.begin(), g.items.end());
    return out;
}

std::vector<Graphic*> GraphicsInDrawOrder(Scene& scene) {
    std::vector<Graphic*> out;
    for (const UIDrawItem& item : DrawItems(scene)) out.push_back(item.graphic);
    return out;
}
