// Turning a node with the follow camera.
#include "ui/billboard_fx.h"

#include "ui/camera_follow.h"

namespace {
// Exactly the same rotation (Quat's == allows for rounding).
bool Same(const Quat& a, const Quat& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
}  // namespace

void BillboardFX::Reflect(FieldVisitor& v) {
    v.Field("camTransform", camTransform);
    v.Field("screenLift", screenLift, FieldRange::NonNegative);
}

void BillboardFX::Start() {
    camTransform = CameraFollow::Ins->GetTransform();
    originalRotation = GetTransform().Rotation();
}

void BillboardFX::Update() {
    if (!camTransform) return;
    // Set again only when it would come out otherwise: the camera turned, this node (or what
    // carries it) moved, or the rotation to keep changed. The camera turns only while its arm
    // swings or its view tilts riding down; until then the bars keep the turn they have. A
    // lifted node is placed along the camera's up at the same times (its up turns with it).
    Transform& t = GetTransform();
    Quat camera = camTransform->Rotation();
    if (_set && Same(_set->camera, camera) && _set->pose == t.PoseVersion() &&
        Same(_set->original, originalRotation) && _set->cam == camTransform.Get())
        return;
    t.SetRotation(camera * originalRotation);
    if (screenLift > 0 && t.Parent())
        t.SetPosition(t.Parent()->Position() + camTransform->Up() * screenLift);
    _set = Set{camTransform.Get(), camera, originalRotation, t.PoseVersion()};
}
