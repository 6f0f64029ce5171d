// Sliding a world-space panel back inside the screen: the box around the panel and its parts,
// in the panel's own plane, is put on the screen where it would stand, and the panel moves
// along the camera's right and up by the pixels it sticks out, turned into world units at the
// panel's own distance.
#include "ui/keep_on_screen.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"

namespace {

// The pixels to move [lo, hi] by so that it lies within [margin, size - margin]; a span wider
// than the room is centred.
float Inside(float lo, float hi, float size, float margin) {
    float room = size - 2 * margin;
    if (hi - lo >= room) return size / 2 - (lo + hi) / 2;
    if (lo < margin) return margin - lo;
    if (hi > size - margin) return size - margin - hi;
    return 0;
}

}  // namespace

void KeepOnScreen::Box::Add(Vec3 p) {
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
}

void KeepOnScreen::Reflect(FieldVisitor& v) {
    v.Field("marginPixels", marginPixels);
}

void KeepOnScreen::Start() {
    _home = GetTransform().LocalPosition();
}

void KeepOnScreen::MeasureBox() {
    _boxAge = RemeasureFrames;
    _box = {};
    const Transform& self = GetTransform();
    Node().GetComponentsInChildren(_parts);
    for (RectTransform* rect : _parts)
        for (Vec3 corner : rect->WorldCorners()) _box.Add(self.InverseTransformPoint(corner));
}

void KeepOnScreen::LateUpdate() {
    Transform& self = GetTransform();
    // Last frame's slide is undone, unless something placed the panel anew since (the
    // billboard lifting it along the picture's up): where it stands then is its place now.
    if (_slid && self.LocalPosition() == _placed) self.SetLocalPosition(_home);
    _slid = false;
    Camera* camera = Camera::Main();
    if (!camera) return;
    if (--_boxAge <= 0) MeasureBox();
    if (_box.Empty()) return;

    // The panel's outline (the box around it and its parts, in its own plane) on the screen.
    Camera::Projection project = camera->TakeProjection();
    const Rect& pixels = project.pixels;
    Box box;
    for (float x : {_box.minX, _box.maxX})
        for (float y : {_box.minY, _box.maxY}) {
            Vec3 s = project.Screen(self.TransformPoint({x, y, 0}));
            if (s.z <= 0) return;  // behind the camera: nothing to keep in
            box.Add(s);
        }

    float dx = Inside(box.minX - pixels.x, box.maxX - pixels.x, pixels.width, marginPixels);
    float dy = Inside(box.minY - pixels.y, box.maxY - pixels.y, pixels.height, marginPixels);
    if (dx == 0 && dy == 0) return;
    // The pixels a world unit along the camera's right and up moves the panel by, at its own
    // distance (the same for any point of the plane facing the camera); the move solves for
    // the pixels wanted.
    const Transform& view = camera->GetTransform();
    Vec3 at = self.Position();
    Vec3 origin = project.Screen(at);
    Vec3 r = project.Screen(at + view.Right()) - origin;
    Vec3 u = project.Screen(at + view.Up()) - origin;
    float det = r.x * u.y - r.y * u.x;
    if (std::fabs(det) < 1e-6f) return;
    float alongRight = (dx * u.y - dy * u.x) / det;
    float alongUp = (r.x * dy - r.y * dx) / det;
    self.SetPosition(at + view.Right() * alongRight + view.Up() * alongUp);
    _placed = self.LocalPosition();
    _slid = true;
}
