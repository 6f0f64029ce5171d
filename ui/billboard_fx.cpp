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
}

void BillboardFX::Start() {
    camTransform = CameraFollow::Ins->GetTransform();
    originalRotation = GetTransform().Rotation();
}

void BillboardFX::Update() {
    if (!camTransform) return;
    // Set again only when it would come out otherwise: the camera turned, this node (or what
    // carries it) moved, or the rotation to keep changed. The camera turns only while its arm
    // swings; until then the bars keep the turn they have.
    Transform& t = GetTransform();
    Quat camera = camTransform->Rotation();
    if (_set && Same(_set->camera, camera) && _set->pose == t.PoseVersion() &&
        Same(_set->original, originalRotation) && _set->cam == camTransform.Get())
        return;
    t.SetRotation(camera * originalRotation);
    _set = Set{camTransform.Get(), camera, originalRotation, t.PoseVersion()};
}
