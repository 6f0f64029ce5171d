// Placing the guidance marker from the game camera's view of the target each frame.
#include "ui/target_marker.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/scene/scene_node.h"
#include "logic/level_mgr.h"
#include "logic/map_view_ui.h"
#include "logic/player.h"

namespace {
constexpr float Degrees = 180.0f / float(M_PI);
}

void TargetMarker::Reflect(FieldVisitor& v) {
    v.Field("marker", marker);
    v.Field("aboveTarget", aboveTarget);
    v.Field("edgeMargin", edgeMargin);
    v.Field("topMargin", topMargin);
    v.Field("bikeClearance", bikeClearance);
    v.Field("keepClear", keepClear);
}

bool TargetMarker::Within(Vec3 seen, float aspect, float margin, float top) {
    // Margins are shares of the height, so x's is scaled by the aspect.
    float mx = margin / aspect;
    return seen.z > 0 && seen.x >= mx && seen.x <= 1 - mx && seen.y >= margin && seen.y <= 1 - top;
}

float TargetMarker::AimHeight(const std::function<Vec3(Vec3)>& toViewport, Vec3 origin, float above,
                              float aspect, float margin, float top) {
    Vec3 up{0, above, 0};
    if (Within(toViewport(origin + up), aspect, margin, top) ||
        !Within(toViewport(origin), aspect, margin, top))
        return above;
    float in = 0, out = above;
    for (int i = 0; i < 16; ++i) {
        float mid = (in + out) / 2;
        (Within(toViewport(origin + Vec3{0, mid, 0}), aspect, margin, top) ? in : out) = mid;
    }
    return in;
}

TargetMarker::Placement TargetMarker::Place(Vec3 target, Vec2 bike, float aspect, float margin,
                                            float top, float clearance, const Rect* avoid) {
    // Work in a square space: x scaled by the aspect, so margins are the same on every edge.
    float mx = margin / aspect, my = margin;
    bool inFront = target.z > 0;
    Vec2 p{target.x, target.y};
    if (Within(target, aspect, margin, top)) {
        Placement out{p, {0, -1}, true};
        // Over the bike it would hide it: lift it clear above.
        Vec2 d{(p.x - bike.x) * aspect, p.y - bike.y};
        if (std::fabs(d.x) < clearance && d.y > -clearance && d.y < clearance)
            out.at.y = std::min(bike.y + clearance, 1 - top);
        return out;
    }
    // Off screen: along the line from the centre toward the target (mirrored when it lies
    // behind the camera), stopped at the margin inside the edge.
    Vec2 d{(p.x - 0.5f) * aspect, p.y - 0.5f};
    if (!inFront) d = Vec2{-d.x, -d.y};
    if (d.Length() < 1e-6f) d = {0, -1};
    float halfW = (0.5f - mx) * aspect;
    float halfH = d.y > 0 ? 0.5f - top : 0.5f - my;
    float tx = std::fabs(d.x) > 1e-6f ? halfW / std::fabs(d.x) : 1e9f;
    float ty = std::fabs(d.y) > 1e-6f ? halfH / std::fabs(d.y) : 1e9f;
    float t = std::min(tx, ty);
    Vec2 at{0.5f + d.x * t / aspect, 0.5f + d.y * t};
    // At the edge right by the bike it would cover it: slide along the edge, away from it.
    Vec2 gap{(at.x - bike.x) * aspect, at.y - bike.y};
    if (gap.Length() < clearance) {
        if (tx <= ty)  // on a side edge
            at.y = std::clamp(at.y + (at.y >= bike.y ? clearance : -clearance), my, 1 - top);
        else
            at.x =
                std::clamp(at.x + (at.x >= bike.x ? clearance : -clearance) / aspect, mx, 1 - mx);
    }
    // On a panel at the edge it would hide the panel and be hidden by it: past the panel's
    // nearer end along the edge, when the edge goes on there.
    if (avoid) {
        float ax0 = avoid->x - mx, ax1 = avoid->x + avoid->width + mx;
        float ay0 = avoid->y - my, ay1 = avoid->y + avoid->height + my;
        if (at.x > ax0 && at.x < ax1 && at.y > ay0 && at.y < ay1) {
            if (tx <= ty) {  // on a side edge: above or below the panel
                bool below = at.y - ay0 <= ay1 - at.y ? ay0 >= my : ay1 > 1 - top;
                at.y = below ? ay0 : ay1;
            } else {  // on the top or the bottom edge: beside it
                bool left = at.x - ax0 <= ax1 - at.x ? ax0 >= mx : ax1 > 1 - mx;
                at.x = left ? ax0 : ax1;
            }
        }
    }
    return {at, d.Normalized(), false};
}

void TargetMarker::MeasureLayout(Rect screen) {
    _layoutAge = RemeasureFrames;
    _layout.screen = screen;
    _layout.avoiding = keepClear && keepClear->Node().ActiveInHierarchy() && screen.width > 0 &&
                       screen.height > 0;
    if (_layout.avoiding) {
        Rect panel = keepClear->ScreenRect();
        _layout.avoid = {(panel.x - screen.x) / screen.width, (panel.y - screen.y) / screen.height,
                         panel.width / screen.width, panel.height / screen.height};
    }
    Transform* parent = marker->GetTransform().Parent();
    RectTransform* area = parent ? parent->Node().GetComponent<RectTransform>() : nullptr;
    _layout.area = area ? area->Size() : Vec2{};
}

bool TargetMarker::Shown() const {
    return marker && marker->Node().ActiveSelf();
}

void TargetMarker::LateUpdate() {
    if (!marker) return;
    Logic::MapViewUI* map = Logic::MapViewUI::Ins.Get();
    const Transform* target = map ? map->CurrentTarget() : nullptr;
    Camera* cam = Camera::Main();
    bool show = target && cam && Logic::Player::Ins && Logic::LevelMgr::Ins().InGaming;
    if (marker->Node().ActiveSelf() != show) marker->Node().SetActive(show);
    if (!show) return;
    // The camera's projection taken once for the many points the aim tries.
    Camera::Projection project = cam->TakeProjection();
    auto toViewport = [&project](Vec3 world) { return project.Viewport(world); };
    float aspect = project.aspect;
    float aim = AimHeight(toViewport, target->Position(), aboveTarget, aspect, edgeMargin,
                          topMargin);
    Vec3 seen = project.Viewport(target->Position() + Vec3{0, aim, 0});
    Vec3 bike = project.Viewport(Logic::Player::Ins->GetTransform().Position());
    // The panel to keep off and the marker's area stand still on a screen that keeps its size:
    // they are measured again now and then.
    if (--_layoutAge <= 0 || !(project.pixels == _layout.screen)) MeasureLayout(project.pixels);
    Placement p = Place(seen, {bike.x, bike.y}, aspect, edgeMargin, topMargin, bikeClearance,
                        _layout.avoiding ? &_layout.avoid : nullptr);
    // Anchored at the lower left corner of its parent and placed by its anchored position:
    // moving it every frame then writes no layout field, and the rest of the interface is not
    // laid out again for it.
    if (!(marker->anchorMin.Get() == Vec2{})) marker->anchorMin = Vec2{};
    if (!(marker->anchorMax.Get() == Vec2{})) marker->anchorMax = Vec2{};
    Vec2 size = _layout.area;
    marker->SetAnchoredPosition({p.at.x * size.x, p.at.y * size.y});
    float angle = std::atan2(p.pointing.y, p.pointing.x) * Degrees + 90;
    marker->GetTransform().SetLocalRotation(Quat::AngleAxis(angle, {0, 0, 1}));
}
