// Rectangle layout: anchor reference, size, placement kept across parent resizes, projection.
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/scene/scene_node.h"
#include "engine/ui/canvas.h"

namespace {
Vec2 Mul(Vec2 a, Vec2 b) {
    return {a.x * b.x, a.y * b.y};
}

Rect Bounds(const std::array<Vec2, 4>& p) {
    Vec2 lo = p[0], hi = p[0];
    for (const Vec2& q : p) {
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
    }
    return Rect::MinMax(lo, hi);
}
}  // namespace

void RectTransform::Reflect(FieldVisitor& v) {
    v.Field("anchorMin", anchorMin);
    v.Field("anchorMax", anchorMax);
    v.Field("pivot", pivot);
    v.Field("sizeDelta", sizeDelta);
    // A live rectangle reports (and accepts) its current placement; a new one keeps the
    // value until its first refresh places the node by it.
    if (_initialised) _anchoredPosition = AnchoredPosition();
    Vec2 before = _anchoredPosition;
    v.Field("anchoredPosition", _anchoredPosition);
    if (_initialised && !(_anchoredPosition == before)) SetAnchoredPosition(_anchoredPosition);
}

void RectTransform::Awake() {
    Refresh();
}

Canvas* RectTransform::OwnCanvas() {
    // A canvas added later announces itself when it wakes (Canvas::Awake).
    if (!_ownCanvasLooked) {
        _ownCanvasLooked = true;
        _ownCanvas = Ref<Canvas>(Node().GetComponent<Canvas>());
    }
    return _ownCanvas.Get();
}

RectTransform* RectTransform::ParentRect() {
    Transform* parent = GetTransform().Parent();
    if (!parent) return nullptr;
    if (_parentRect && &_parentRect->GetTransform() == parent) return _parentRect.Get();
    // Only a found rectangle is kept: a parent may still gain one.
    _parentRect = Ref<RectTransform>(parent->Node().GetComponent<RectTransform>());
    return _parentRect.Get();
}

Vec2 RectTransform::AnchorReference(const Rect& parentRect) const {
    Vec2 a = anchorMin.Get() + Mul(anchorMax.Get() - anchorMin.Get(), pivot);
    return parentRect.Min() + Mul(parentRect.Size(), a);
}

bool RectTransform::DrivenByCanvas() {
    Canvas* own = OwnCanvas();
    return own && own->renderMode == RenderMode::ScreenSpaceOverlay && own->IsRootCanvas();
}

Vec2 RectTransform::Drive() {
    // The overlay canvas is the screen: its units are pixels divided by the scale factor and
    // its centre is the centre of the window.
    Transform& t = GetTransform();
    float s = OwnCanvas()->ScaleFactor();
    Vec2 screen = Screen::Size();
    // Every layout below the canvas asks for it, several times a frame.
    if (_driven &&
        *_driven == Driven{screen, s, t.Parent(), t.PoseVersion(), LayoutFieldWrites::count})
        return _size;
    // Written only when different, so that a steady screen counts no layout writes.
    auto set = [](LayoutField<Vec2>& field, Vec2 v) {
        if (!(field.Get() == v)) field = v;
    };
    set(anchorMin, {0, 0});
    set(anchorMax, {0, 0});
    set(pivot, {0.5f, 0.5f});
    set(sizeDelta, screen / s);
    Vec3 pos{screen.x * 0.5f, screen.y * 0.5f, 0};
    if (!(t.Position() == pos)) t.SetPosition(pos);
    Quat r = t.Rotation();
    if (r.x != 0 || r.y != 0 || r.z != 0) t.SetRotation(Quat::Identity());
    Vec3 scale{s, s, s};
    if (!(t.LocalScale() == scale)) t.SetLocalScale(scale);
    _initialised = true;
    _reference = {};
    _referenceParent = t.Parent();
    _size = sizeDelta;
    _driven = Driven{screen, s, t.Parent(), t.PoseVersion(), LayoutFieldWrites::count};
    return _size;
}

Vec2 RectTransform::Place(RectTransform* parentRect, Vec2 ps) {
    Transform& t = GetTransform();
    Transform* parent = t.Parent();
    Rect pr;
    if (parentRect) pr = {-parentRect->pivot->x * ps.x, -parentRect->pivot->y * ps.y, ps.x, ps.y};
    Vec2 ref = AnchorReference(pr);
    _size = Mul(pr.Size(), anchorMax.Get() - anchorMin.Get()) + sizeDelta.Get();

    Vec3 lp = t.LocalPosition();
    if (!_initialised) {
        _initialised = true;
        // Inside a rectangle the anchored position places the node. A top-level rectangle
        // (a world-space canvas, a template's root) keeps the pose of its transform unless
        // an anchored position was given.
        if (parentRect || !(_anchoredPosition == Vec2{}))
            t.SetLocalPosition({ref.x + _anchoredPosition.x, ref.y + _anchoredPosition.y, lp.z});
    } else if (_referenceParent.Get() == parent && !(ref == _reference)) {
        // Same parent, moved reference (the parent resized, or the anchors or pivot changed):
        // keep the anchored position. After a reparent the transform's pose is what counts.
        t.SetLocalPosition({lp.x + ref.x - _reference.x, lp.y + ref.y - _reference.y, lp.z});
    }
    _reference = ref;
    _referenceParent = parent;
    return _size;
}

Vec2 RectTransform::Resolve() {
    if (DrivenByCanvas()) return Drive();
    RectTransform* parentRect = ParentRect();
    return Place(parentRect, parentRect ? parentRect->Resolve() : Vec2{});
}

Vec2 RectTransform::RefreshWithin(RectTransform* parentRect, Vec2 parentSize) {
    if (DrivenByCanvas()) return Drive();
    return Place(parentRect, parentSize);
}

void RectTransform::Refresh() {
    Resolve();
}

Vec2 RectTransform::AnchoredPosition() {
    Resolve();
    Vec3 lp = GetTransform().LocalPosition();
    return Vec2{lp.x, lp.y} - _reference;
}

void RectTransform::SetAnchoredPosition(Vec2 p) {
    Resolve();
    Transform& t = GetTransform();
    Vec3 lp = t.LocalPosition();
    t.SetLocalPosition({_reference.x + p.x, _reference.y + p.y, lp.z});
    _anchoredPosition = p;
}

Vec2 RectTransform::Size() {
    return Resolve();
}

Rect RectTransform::GetRect() {
    Vec2 s = Resolve();
    return {-pivot->x * s.x, -pivot->y * s.y, s.x, s.y};
}

std::array<Vec3, 4> RectTransform::WorldCorners() {
    Rect r = GetRect();
    const Transform& t = GetTransform();
    return {t.TransformPoint({r.x, r.y, 0}), t.TransformPoint({r.x, r.y + r.height, 0}),
            t.TransformPoint({r.x + r.width, r.y + r.height, 0}),
            t.TransformPoint({r.x + r.width, r.y, 0})};
}

Canvas* RectTransform::GetCanvas() const {
    return Node().GetComponentInParent<Canvas>();
}

Canvas* RectTransform::GetRootCanvas() const {
    Canvas* c = GetCanvas();
    return c ? c->RootCanvas() : nullptr;
}

const Camera* RectTransform::EventCamera() const {
    Canvas* c = GetRootCanvas();
    return c ? c->EventCamera() : nullptr;
}

Rect RectTransform::CanvasRect() {
    auto corners = WorldCorners();
    Canvas* root = GetRootCanvas();
    if (!root)
        return Bounds({Vec2{corners[0].x, corners[0].y},
                       {corners[1].x, corners[1].y},
                       {corners[2].x, corners[2].y},
                       {corners[3].x, corners[3].y}});
    auto* rootRect = root->Node().GetComponent<RectTransform>();
    Rect cr = rootRect->GetRect();
    std::array<Vec2, 4> local;
    for (int i = 0; i < 4; ++i) {
        Vec3 p = root->GetTransform().InverseTransformPoint(corners[size_t(i)]);
        local[size_t(i)] = Vec2{p.x, p.y} - cr.Min();
    }
    return Bounds(local);
}

Rect RectTransform::ScreenRect(const Camera* camera) {
    auto corners = WorldCorners();
    Canvas* root = GetRootCanvas();
    bool overlay = !root || root->renderMode == RenderMode::ScreenSpaceOverlay;
    const Camera* cam = overlay ? nullptr : (camera ? camera : EventCamera());
    if (!overlay && !cam) return {};
    std::array<Vec2, 4> screen;
    for (int i = 0; i < 4; ++i) {
        Vec3 p = cam ? cam->WorldToScreenPoint(corners[size_t(i)]) : corners[size_t(i)];
        screen[size_t(i)] = {p.x, p.y};
    }
    return Bounds(screen);
}

Vec2 RectTransform::ScreenCenter(const Camera* camera) {
    Rect r = GetRect();
    Vec3 centre = GetTransform().TransformPoint({r.Center().x, r.Center().y, 0});
    Canvas* root = GetRootCanvas();
    bool overlay = !root || root->renderMode == RenderMode::ScreenSpaceOverlay;
    const Camera* cam = overlay ? nullptr : (camera ? camera : EventCamera());
    if (cam) centre = cam->WorldToScreenPoint(centre);
    return {centre.x, centre.y};
}

bool RectTransform::ScreenPointToLocal(Vec2 screenPoint, const Camera* camera, Vec2& local) {
    Canvas* root = GetRootCanvas();
    bool overlay = !root || root->renderMode == RenderMode::ScreenSpaceOverlay;
    const Camera* cam = overlay ? nullptr : (camera ? camera : EventCamera());
    return ProjectScreenPoint(screenPoint, overlay, cam, local);
}

bool RectTransform::ProjectScreenPoint(Vec2 screenPoint, bool overlay, const Camera* cam,
                                       Vec2& local, Rect* rect, bool refresh) {
    Vec2 size = refresh ? Resolve() : _size;
    if (rect) *rect = {-pivot->x * size.x, -pivot->y * size.y, size.x, size.y};
    const Transform& t = GetTransform();
    Vec3 scale = t.LossyScale();
    // A rectangle scaled to nothing (hidden by scale) has no point under the pointer.
    if (std::fabs(scale.x) < 1e-6f || std::fabs(scale.y) < 1e-6f) return false;

    Ray ray;
    if (overlay) {
        ray = Ray({screenPoint.x, screenPoint.y, 0}, {0, 0, 1});
    } else {
        if (!cam) return false;
        ray = cam->ScreenPointToRay(screenPoint);
    }
    Vec3 normal = t.Forward();
    float denom = Vec3::Dot(normal, ray.direction);
    if (std::fabs(denom) < 1e-6f) return false;
    float dist = Vec3::Dot(t.Position() - ray.origin, normal) / denom;
    // Overlays are flat on the screen: any depth counts. In the world only what lies ahead.
    if (!overlay && dist < 0) return false;
    Vec3 p = t.InverseTransformPoint(ray.GetPoint(dist));
    local = {p.x, p.y};
    return true;
}
