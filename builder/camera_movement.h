// Moves the builder's camera over the town with the movement axes, in the frame of the
// camera's 30-degree turn about the vertical axis; height and orientation stay.
#pragma once

#include "engine/render/camera.h"
#include "engine/scene/component.h"

namespace Bravik {

class CameraMovement : public Component {
    TARVO_COMPONENT("Bravik::CameraMovement")
public:
    Ref<Camera> gameCamera;         // the camera of this node, found at start
    float cameraMovementSpeed = 5;  // world units per second at full deflection

    void Reflect(FieldVisitor& v) override;
    void Start() override;

    // `inputVector` (h, 0, v) turned by 30 degrees (a positive turn carries +x towards -z),
    // times the frame time and the speed, added to the node's world position.
    void MoveCamera(Vec3 inputVector);
};

}  // namespace Bravik
