// Moves the builder's camera over the town with the movement axes, in the frame of the
// camera's 30-degree turn about the vertical axis; height and orientation stay. Also frames
// the whole grid at start, zooms along the view with the wheel or a pinch, and keeps the
// ground point at the middle of the view over the grid.
#pragma once

#include "engine/render/camera.h"
#include "engine/scene/component.h"

class PlacementManager;

namespace Bravik {

class CameraMovement : public Component {
    TARVO_COMPONENT("Bravik::CameraMovement")
public:
    Ref<Camera> gameCamera;         // the camera of this node, found at start
    float cameraMovementSpeed = 5;  // world units per second at full deflection
    // Optional: the grid to frame and to keep in view. Without it the camera moves freely.
    Ref<PlacementManager> placementManager;
    float minDistance = 4;       // world units from the ground point in the middle of the view
    float zoomStep = 0.15f;      // share of the distance one wheel step takes away
    float frameDistance = 1.2f;  // distance when framed, per cell of the grid's longer side
    float frameLead = 0.2f;      // framing aims this many cells per side nearer the camera

    void Reflect(FieldVisitor& v) override;
    void Start() override;
    void LateUpdate() override;

    // `inputVector` (h, 0, v) turned by 30 degrees (a positive turn carries +x towards -z),
    // times the frame time and the speed, added to the node's world position; then the
    // view is kept over the grid.
    void MoveCamera(Vec3 inputVector);
    // Moves along the view: positive steps come closer, within minDistance and 1.5 times
    // the framing distance.
    void ZoomCamera(float steps);
    // Puts the whole grid in view.
    void FrameGrid();
    // The ground point (y = 0) in the middle of the view and its distance; false when the
    // camera does not look down.
    bool GroundAim(Vec3& aim, float& distance) const;

private:
    void KeepOverGrid();
    int _framedWidth = 0, _framedHeight = 0;  // the grid size framed last
};

}  // namespace Bravik
