/*
 * Each frame sets the node's world rotation to the camera's times the one saved at start, so turns
 * never accumulate.
 */
#include "ui/billboard_fx.h"

#include "ui/camera_follow.h"

void BillboardFX::Reflect(FieldVisitor& v) {
    v.Field("camTransform", camTransform);
}

void BillboardFX::Start() {
    camTransform = CameraFollow::Ins->GetTransform();
    originalRotation = GetTransform().Rotation();
}

void BillboardFX::Update() {
    if (camTransform) GetTransform().SetRotation(camTransform->Rotation() * originalRotation);
}
