// The builder's camera mover.
#include "builder/camera_movement.h"

#include "engine/scene/scene_node.h"
#include "engine/time/frame_clock.h"

namespace Bravik {

void CameraMovement::Reflect(FieldVisitor& v) {
    v.Field("cameraMovementSpeed", cameraMovementSpeed);
}

void CameraMovement::Start() {
    gameCamera = Ref<Camera>(GetComponent<Camera>());
}

void CameraMovement::MoveCamera(Vec3 inputVector) {
    Vec3 d = Quat::AngleAxis(30, Vec3::Up()) * inputVector;
    Transform& t = GetTransform();
    t.SetPosition(t.Position() + d * (Time::DeltaTime() * cameraMovementSpeed));
}

}  // namespace Bravik
