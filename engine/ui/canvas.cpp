// Canvases, the scaler, and the walk that lays out and orders what the canvases draw.
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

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
    v.Field("overScenery", overScenery);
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
    // Every rectangle's layout under the canvas asks, several times a frame, with the same
    // screen and fields: the blend below is worked out again only when one of them changed.
    Seen now{screen, referenceResolution, screenMatchMode, matchWidthOrHeight};
    if (_seen && *_seen == now) return _seenFactor;
    _seen = now;
    _seenFactor = Blend(screen);
    return _seenFactor;
}

float CanvasScaler::Blend(Vec2 screen) const {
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

// One node of the walk that has a rectangle or lies inside a canvas, in walk order (parents
// before children), with what its last layout was made from.
struct LayoutEntry {
    RectTransform* rect = nullptr;
    int parent = -1;  // the entry of the parent node when that node has a rectangle
    size_t firstItem = 0, itemCount = 0;  // its graphics in the draw list
    size_t group = 0, offset = 0;         // where its graphics sit before the groups are merged
    bool laidOut = false;
    bool drives = false;  // a root overlay canvas: sized by the screen, laid out every time
    Vec2 anchorMin, anchorMax, pivot, sizeDelta, parentSize, parentPivot;
    Vec2 size;
};

struct DrawGroup {
    int rank;  // world-space canvases below screen overlays
    int sortingOrder;
    size_t sequence;
    std::vector<UIDrawItem> items;
};

struct SeenCanvas {
    Canvas* canvas;
    RenderMode renderMode;
    int sortingOrder;
    bool overrideSorting;
};
struct SeenGroup {
    CanvasGroup* group;
    bool blocksRaycasts;
};

// The walk's result for one scene, reused while the scene's structure stands still.
struct UIDrawCache {
    uint64_t serial = 0, version = 0;
    std::vector<LayoutEntry> entries;
    std::vector<DrawGroup> groups;
    size_t groupCount = 0;
    std::vector<size_t> groupOrder;
    std::vector<size_t> start;
    std::vector<SeenCanvas> canvases;
    std::vector<SeenGroup> canvasGroups;
    std::vector<UIDrawItem> items;
    std::vector<size_t> drivers;  // entries of root overlay canvases, which the screen sizes
    bool laidOutAll = false;      // every entry laid out since the last rebuild
    uint64_t writesSeen = 0;      // LayoutFieldWrites::count after the last full pass
    uint64_t revision = 0;        // see DrawItemsRevision

    bool Stale(const Scene& scene) const {
        if (serial != scene.Serial() || version != scene.InterfaceVersion()) return true;
        for (const SeenCanvas& c : canvases)
            if (c.canvas->renderMode != c.renderMode || c.canvas->sortingOrder != c.sortingOrder ||
                c.canvas->overrideSorting != c.overrideSorting)
                return true;
        for (const SeenGroup& g : canvasGroups)
            if (g.group->blocksRaycasts != g.blocksRaycasts) return true;
        return false;
    }

    void Collect(const SceneNode& node, int group, Canvas* root, bool blocks, int parentEntry) {
        if (!node.ActiveSelf() || !node.Alive()) return;
        Canvas* canvas = nullptr;
        RectTransform* rect = nullptr;
        for (auto& c : node.Components()) {
            if (!c->Alive() || !c->IsInterfacePart()) continue;
            Component* p = c.get();
            if (!rect && ComponentIs<RectTransform>(*p)) rect = static_cast<RectTransform*>(p);
            if (!canvas && ComponentIs<Canvas>(*p)) canvas = static_cast<Canvas*>(p);
            if (ComponentIs<CanvasGroup>(*p) && p->Enabled()) {
                auto* g = static_cast<CanvasGroup*>(p);
                canvasGroups.push_back({g, g->blocksRaycasts});
                if (!g->blocksRaycasts) blocks = false;
            }
        }
        if (canvas) {
            canvases.push_back(
                {canvas, canvas->renderMode, canvas->sortingOrder, canvas->overrideSorting});
            if (!canvas->Enabled()) return;  // a disabled canvas hides everything below it
            if (!root) root = canvas;
            if (group < 0 || canvas->overrideSorting) {
                if (groupCount == groups.size()) groups.emplace_back();
                DrawGroup& g = groups[groupCount];
                g.rank = root->renderMode == RenderMode::WorldSpace ? 0 : 1;
                g.sortingOrder = canvas->sortingOrder;
                g.sequence = groupCount;
                group = int(groupCount++);
            }
        }
        int self = -1;
        if (rect || group >= 0) {
            self = int(entries.size());
            LayoutEntry e;
            e.rect = rect;
            e.parent = parentEntry;
            e.drives = canvas && canvas->renderMode == RenderMode::ScreenSpaceOverlay &&
                       canvas->IsRootCanvas();
            if (group >= 0) {
                DrawGroup& g = groups[size_t(group)];
                e.group = size_t(group);
                e.offset = g.items.size();
                for (auto& c : node.Components())
                    if (c->Alive() && c->Enabled() && ComponentIs<Graphic>(*c))
                        g.items.push_back({static_cast<Graphic*>(c.get()), root, Rect{}, blocks});
                e.itemCount = g.items.size() - e.offset;
            }
            entries.push_back(e);
        }
        // Children are placed in this node's rectangle; without one, in nothing.
        int childParent = rect ? self : -1;
        for (auto& child : node.Children()) Collect(*child, group, root, blocks, childParent);
    }

    void Rebuild(Scene& scene) {
        serial = scene.Serial();
        version = scene.InterfaceVersion();
        entries.clear();
        canvases.clear();
        canvasGroups.clear();
        // Groups are kept with their buffers; only the first groupCount are in use.
        for (auto& g : groups) g.items.clear();
        groupCount = 0;
        for (auto& top : scene.Root().Children()) Collect(*top, -1, nullptr, true, -1);
        // Few groups: an insertion sort keeps equal keys in walk order without a buffer.
        groupOrder.clear();
        for (size_t i = 0; i < groupCount; ++i) {
            groupOrder.push_back(i);
            for (size_t j = groupOrder.size() - 1; j > 0; --j) {
                const DrawGroup& a = groups[groupOrder[j - 1]];
                const DrawGroup& b = groups[groupOrder[j]];
                bool after = a.rank != b.rank ? a.rank > b.rank : a.sortingOrder > b.sortingOrder;
                if (!after) break;
                std::swap(groupOrder[j - 1], groupOrder[j]);
            }
        }
        start.assign(groupCount, 0);
        items.clear();
        for (size_t g : groupOrder) {
            start[g] = items.size();
            items.insert(items.end(), groups[g].items.begin(), groups[g].items.end());
        }
        ++revision;
        drivers.clear();
        for (size_t i = 0; i < entries.size(); ++i) {
            LayoutEntry& e = entries[i];
            if (e.itemCount) e.firstItem = start[e.group] + e.offset;
            if (e.drives && e.rect) drivers.push_back(i);
        }
        laidOutAll = false;
    }

    // Refreshes each rectangle whose fields or parent changed since it was last laid out here.
    void Layout() {
        // With no layout field written since the last pass and the tree as it was, only the
        // screen can have changed: the root overlays follow it, and their children only when
        // their size changed.
        if (laidOutAll && LayoutFieldWrites::count == writesSeen) {
            bool resized = false;
            for (size_t i : drivers) {
                LayoutEntry& e = entries[i];
                if (!(e.rect->RefreshWithin(nullptr, Vec2{}) == e.size)) resized = true;
            }
            if (!resized && LayoutFieldWrites::count == writesSeen) return;
        }
        LayoutAll();
        laidOutAll = true;
        writesSeen = LayoutFieldWrites::count;
    }

    void LayoutAll() {
        for (LayoutEntry& e : entries) {
            RectTransform* r = e.rect;
            if (!r) continue;
            const LayoutEntry* p = e.parent >= 0 ? &entries[size_t(e.parent)] : nullptr;
            Vec2 ps = p ? p->size : Vec2{};
            Vec2 pp = p ? p->rect->pivot.Get() : Vec2{};
            bool same = e.laidOut && r->anchorMin == e.anchorMin && r->anchorMax == e.anchorMax &&
                        r->pivot == e.pivot && r->sizeDelta == e.sizeDelta && ps == e.parentSize &&
                        pp == e.parentPivot && !e.drives;
            if (same) continue;
            Vec2 size = r->RefreshWithin(p ? p->rect : nullptr, ps);
            e.laidOut = true;
            e.anchorMin = r->anchorMin;
            e.anchorMax = r->anchorMax;
            e.pivot = r->pivot;
            e.sizeDelta = r->sizeDelta;
            e.parentSize = ps;
            e.parentPivot = pp;
            e.size = size;
            Rect local{-r->pivot->x * size.x, -r->pivot->y * size.y, size.x, size.y};
            for (size_t i = 0; i < e.itemCount; ++i) {
                Rect& rect = items[e.firstItem + i].rect;
                if (!(rect == local)) {
                    rect = local;
                    ++revision;
                }
            }
        }
    }
};

UIDrawCache& Cache() {
    static UIDrawCache cache;
    return cache;
}
}  // namespace

const std::vector<UIDrawItem>& DrawItems(Scene& scene) {
    UIDrawCache& cache = Cache();
    if (cache.Stale(scene)) cache.Rebuild(scene);
    cache.Layout();
    return cache.items;
}

uint64_t DrawItemsRevision() {
    return Cache().revision;
}

const std::vector<UIDrawItem>& DrawItemsAsLaidOut(Scene& scene) {
    UIDrawCache& cache = Cache();
    return cache.Stale(scene) ? DrawItems(scene) : cache.items;
}

std::vector<Graphic*> GraphicsInDrawOrder(Scene& scene) {
    std::vector<Graphic*> out;
    for (const UIDrawItem& item : DrawItems(scene)) out.push_back(item.graphic);
    return out;
}

Canvas* FindScreenOverlayCanvas(Scene& scene) {
    for (Canvas* c : scene.FindComponents<Canvas>())
        if (c->renderMode == RenderMode::ScreenSpaceOverlay) return c;
    return nullptr;
}
