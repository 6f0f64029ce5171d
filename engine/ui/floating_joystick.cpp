// On-screen sticks: finger offset in background radii, and the floating background.
#include "engine/ui/floating_joystick.h"

#include "engine/scene/scene_node.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

// Turns pointer events into a stick value: a press or drag is projected into the background's
// local space, measured from its centre in radii, limited by HandleInput and kept in _input, from
// which the getters and the handle's position follow. The release clears both. The floating
// variant moves and shows the background before passing the press down the same path, so the first
// offset is already measured from the new place.
void Joystick::Reflect(FieldVisitor& v) {
    v.Field("background", background);
    v.Field("handle", handle);
    v.Field("handleRange", handleRange, FieldRange::Positive);
    v.Field("deadZone", deadZone, FieldRange::NonNegative);
    v.Field("axisOptions", axisOptions, {"Both", "Horizontal", "Vertical"});
}

// The axis is checked here as well, so a change of axisOptions masks a stale _input before the
// next drag.
float Joystick::Horizontal() const {
    return axisOptions == AxisOptions::Vertical ? 0 : _input.x;
}
float Joystick::Vertical() const {
    return axisOptions == AxisOptions::Horizontal ? 0 : _input.y;
}

void Joystick::OnEnable() {
    RegisterOnScreenStick(this);
}

void Joystick::OnDisable() {
    UnregisterOnScreenStick(this);
}

std::optional<StickReach> Joystick::Reach() {
    if (!background) return std::nullopt;
    Rect bg = background->ScreenRect();
    if (bg.width <= 0 || bg.height <= 0) return std::nullopt;
    Vec2 press = background->ScreenCenter();
    if (auto* area = Node().GetComponent<RectTransform>()) {
        Rect r = area->ScreenRect();
        if (r.width > 0 && r.height > 0 && !r.Contains(press)) press = r.Center();
    }
    // A finger that would land on something drawn over the stick (a panel growing in or
    // fading out) waits, as a player does.
    Scene* scene = Node().GetScene();
    Graphic* top = scene ? EventSystem::Raycast(*scene, press) : nullptr;
    // The hit may be a child graphic: what counts is that its press would bubble up to this node.
    if (!top || EventSystem::FindHandler<IPointerDownHandler>(&top->Node()) != &Node())
        return std::nullopt;
    return StickReach{press, {bg.width * 0.5f, bg.height * 0.5f}};
}

void Joystick::OnPointerDown(PointerEventData& data) {
    OnDrag(data);
}

void Joystick::OnDrag(PointerEventData& data) {
    RectTransform& bg = *background;
    Vec2 local;
    // A failed projection leaves the previous value and handle position as they were.
    if (!bg.ScreenPointToLocal(data.position, data.pressEventCamera, local)) return;
    Rect r = bg.GetRect();
    Vec2 radius = r.Size() * 0.5f;
    if (radius.x <= 0 || radius.y <= 0) return;
    Vec2 offset = local - r.Center();
    HandleInput({offset.x / radius.x, offset.y / radius.y});
    if (handle)
        handle->SetAnchoredPosition(
            {_input.x * radius.x * handleRange, _input.y * radius.y * handleRange});
}

// The axis is cut before measuring, so sideways movement does not shorten the value: with
// Horizontal, (3, 4) gives (1, 0); with Both, (0.6, 0.8). The dead zone is a plain cut without
// rescaling: at 0.2, a length of 0.1 reads 0 and 0.3 stays 0.3.
void Joystick::HandleInput(Vec2 offset) {
    if (axisOptions == AxisOptions::Horizontal) offset.y = 0;
    if (axisOptions == AxisOptions::Vertical) offset.x = 0;
    float length = offset.Length();
    if (length <= deadZone) {
        _input = {};
        return;
    }
    _input = length > 1 ? offset / length : offset;
}

void Joystick::OnPointerUp(PointerEventData&) {
    _input = {};
    if (handle) handle->SetAnchoredPosition({0, 0});
}

void Joystick::PlaceBackground(Vec2 screenPoint, const Camera* eventCamera) {
    RectTransform& bg = *background;
    Transform* parent = bg.GetTransform().Parent();
    RectTransform* area = parent ? parent->Node().GetComponent<RectTransform>() : nullptr;
    Vec2 inParent;
    if (area) {
        if (!area->ScreenPointToLocal(screenPoint, eventCamera, inParent)) return;
    } else {
        Vec3 p = parent ? parent->InverseTransformPoint({screenPoint.x, screenPoint.y, 0})
                        : Vec3{screenPoint.x, screenPoint.y, 0};
        inParent = {p.x, p.y};
    }
    // The pivot sits off the centre by (0.5 - pivot) of the size, turned and scaled like the
    // background.
    Transform& t = bg.GetTransform();
    // GetRect also settles the layout, so a pending anchor shift is applied before the position is
    // written, not added to it later. With pivot (0, 0), size 100 by 100 and no turn or scaling,
    // the offset is (50, 50).
    Rect r = bg.GetRect();
    Vec3 centreOffset =
        t.LocalRotation() * Vec3::Scale(t.LocalScale(), {r.Center().x, r.Center().y, 0});
    Vec3 lp = t.LocalPosition();
    t.SetLocalPosition({inParent.x - centreOffset.x, inParent.y - centreOffset.y, lp.z});
}

void FloatingJoystick::Reflect(FieldVisitor& v) {
    Joystick::Reflect(v);
    v.Field("hideWhenReleased", hideWhenReleased);
}

void FloatingJoystick::Start() {
    if (hideWhenReleased && background) background->Node().SetActive(false);
}

void FloatingJoystick::OnPointerDown(PointerEventData& data) {
    PlaceBackground(data.position, data.pressEventCamera);
    background->Node().SetActive(true);
    Joystick::OnPointerDown(data);
}

void FloatingJoystick::OnPointerUp(PointerEventData& data) {
    if (hideWhenReleased) background->Node().SetActive(false);
    Joystick::OnPointerUp(data);
}
