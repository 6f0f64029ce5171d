// Turning a node with the follow camera.
#include "ui/billboard_fx.h"

#include "ui/camera_follow.h"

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
    Transform& self = GetTransform();
    self.SetRotation(camTransform->Rotation() * originalRotation);
    if (screenLift > 0 && self.Parent())
        self.SetPosition(self.Parent()->Position() + camTransform->Up() * screenLift);
}
