// The builder's camera mover.
#include "builder/camera_movement.h"

#include <algorithm>
#include <cmath>

#include "builder/placement_manager.h"
#include "engine/scene/scene_node.h"
#include "engine/time/frame_clock.h"

namespace Bravik {

// Positions the camera by the ground point at the middle of its view. GroundAim finds that point,
// zooming scales the distance to it, and KeepOverGrid pulls it back onto the grid after each move
// or zoom. FrameGrid computes a fresh position from the grid's size, at start and whenever that
// size changes.
void CameraMovement::Reflect(FieldVisitor& v) {
    v.Field("cameraMovementSpeed", cameraMovementSpeed);
    v.Field("placementManager", placementManager);
    v.Field("minDistance", minDistance);
    v.Field("zoomStep", zoomStep);
}

void CameraMovement::Start() {
    gameCamera = Ref<Camera>(GetComponent<Camera>());
    FrameGrid();
}

void CameraMovement::LateUpdate() {
    // The grid's size is known once a kept town is loaded; a new size is framed anew.
    const PlacementManager* grid = placementManager.Get();
    if (grid && (grid->width != _framedWidth || grid->height != _framedHeight)) FrameGrid();
}

void CameraMovement::MoveCamera(Vec3 inputVector) {
    Vec3 d = Quat::AngleAxis(30, Vec3::Up()) * inputVector;
    Transform& t = GetTransform();
    t.SetPosition(t.Position() + d * (Time::DeltaTime() * cameraMovementSpeed));
    KeepOverGrid();
}

bool CameraMovement::GroundAim(Vec3& aim, float& distance) const {
    const Transform& t = GetTransform();
    Vec3 forward = t.Forward();
    // A view this close to level meets the ground very far away or not at all; the outputs are
    // then left unwritten.
    if (forward.y > -0.01f) return false;
    distance = -t.Position().y / forward.y;
    aim = t.Position() + forward * distance;
    return true;
}

void CameraMovement::ZoomCamera(float steps) {
    Vec3 aim;
    float distance = 0;
    if (!GroundAim(aim, distance)) return;
    float longest = placementManager
                        ? float(std::max(placementManager->width, placementManager->height))
                        : distance / frameDistance;
    // A 20 x 10 grid allows 1.5 * 1.2 * 20 = 36 units. The outer max keeps the clamp's bounds in
    // order on tiny grids: one cell gives only 1.8, below minDistance 4.
    float maxDistance = std::max(minDistance, 1.5f * frameDistance * longest);
    // Steps compound: from 20, one step gives 17 and two give 14.45, while negative steps undo
    // them.
    float wanted = distance * std::pow(1 - zoomStep, steps);
    wanted = std::clamp(wanted, minDistance, maxDistance);
    GetTransform().SetPosition(aim - GetTransform().Forward() * wanted);
    KeepOverGrid();
}

void CameraMovement::FrameGrid() {
    if (!placementManager) return;
    int w = placementManager->width, h = placementManager->height;
    // Recorded before the early return below, so a view that cannot be framed is not retried every
    // frame.
    _framedWidth = w;
    _framedHeight = h;
    Transform& t = GetTransform();
    Vec3 forward = t.Forward();
    Vec3 heading{forward.x, 0, forward.z};
    float length = std::sqrt(heading.x * heading.x + heading.z * heading.z);
    if (length < 1e-4f || forward.y >= 0) return;
    heading = heading * (1 / length);
    float longest = float(std::max(w, h));
    // Cell centres run from 0 to w - 1, so 20 columns have their middle at 9.5.
    Vec3 aim = Vec3{(w - 1) / 2.0f, 0, (h - 1) / 2.0f} - heading * (frameLead * longest);
    float distance = frameDistance * longest;
    t.SetPosition(aim - forward * distance);
    if (gameCamera) gameCamera->farClipPlane = std::max(gameCamera->farClipPlane, distance * 4);
}

void CameraMovement::KeepOverGrid() {
    if (!placementManager) return;
    Vec3 aim;
    float distance = 0;
    if (!GroundAim(aim, distance)) return;
    // The middle of the view may not leave the grid's rectangle of cells.
    float maxX = float(placementManager->width) - 0.5f;
    // Cells reach half a unit past their centres: 10 rows cover -0.5 to 9.5.
    float maxZ = float(placementManager->height) - 0.5f;
    Vec3 kept{std::clamp(aim.x, -0.5f, maxX), 0, std::clamp(aim.z, -0.5f, maxZ)};
    if (kept.x != aim.x || kept.z != aim.z)
        GetTransform().SetPosition(GetTransform().Position() + (kept - aim));
}

}  // namespace Bravik
