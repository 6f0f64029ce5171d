// Pointer and axes of the town builder.
#include "builder/input_manager.h"

#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/ui/event_system.h"

void InputManager::Reflect(FieldVisitor& v) {
    v.Field("mainCamera", mainCamera);
    v.Field("groundMask", groundMask);
}

// The axes are read last, so a listener called from the three pointer checks still sees the
// movement vector and zoom of the previous frame.
void InputManager::Update() {
    CheckClickDownEvent();
    CheckClickUpEvent();
    CheckClickHoldEvent();
    CheckArrowInput();
}

bool InputManager::PointerOverInterface() {
    EventSystem* events = EventSystem::Current();
    // Without a current event system the pointer counts as not over the interface, so clicks still
    // work in a scene that has no UI.
    return events && events->IsPointerOverGameObject();
}

void InputManager::CheckClickDownEvent() {
    if (!Input::GetMouseButtonDown(0) || PointerOverInterface()) return;
    if (auto p = RaycastGround()) OnMouseClick.Invoke(*p);
}

void InputManager::CheckClickUpEvent() {
    // A release carries no position and casts no ray, so it is reported even when the pointer has
    // left the ground.
    if (Input::GetMouseButtonUp(0) && !PointerOverInterface()) OnMouseUp.Invoke();
}

void InputManager::CheckClickHoldEvent() {
    if (!Input::GetMouseButton(0) || PointerOverInterface()) return;
    if (auto p = RaycastGround()) OnMouseHold.Invoke(*p);
}

void InputManager::CheckArrowInput() {
    cameraMovementVector = {Input::GetAxis("Horizontal"), Input::GetAxis("Vertical")};
    zoomInput = Input::ScrollDelta();
}

std::optional<Vec3Int> InputManager::RaycastGround() {
    Ray ray = mainCamera->ScreenPointToRay(Input::MousePosition());
    RaycastHit hit;
    if (!Physics::Raycast(ray.origin, ray.direction, Physics::Infinity, uint32_t(groundMask), hit))
        return std::nullopt;
    // Cells are centred on whole coordinates: a hit at x 2.4 gives 2, one at 2.6 gives 3.
    return Vec3Int{RoundToInt(hit.point.x), RoundToInt(hit.point.y), RoundToInt(hit.point.z)};
}
