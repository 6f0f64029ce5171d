// The builder's pointer and movement axes: each frame turns the pointer into a grid
// position by a ray cast against the ground and reports press, hold and release through
// three callback slots; presses over the interface are ignored.
#pragma once

#include <optional>

#include "core/tessel/delegate.h"
#include "engine/render/camera.h"
#include "engine/scene/component.h"

class InputManager : public Component {
    TARVO_COMPONENT("InputManager")
public:
    Tessel::MulticastDelegate<Vec3Int> OnMouseClick;  // the button went down over the ground
    Tessel::MulticastDelegate<Vec3Int> OnMouseHold;   // every frame it is held over the ground
    Tessel::MulticastDelegate<> OnMouseUp;            // the button went up
    Vec2 cameraMovementVector;                        // ("Horizontal", "Vertical") of this frame
    float zoomInput = 0;                              // wheel or pinch steps of this frame
    Ref<Camera> mainCamera;                           // casts the pointer ray
    int groundMask = 0;                               // physics layers that count as ground

    const Vec2& CameraMovementVector() const { return cameraMovementVector; }

    void Reflect(FieldVisitor& v) override;
    void Update() override;

    void CheckClickDownEvent();
    void CheckClickUpEvent();
    void CheckClickHoldEvent();
    void CheckArrowInput();
    // The cell under the pointer: the ground hit rounded to the nearest integers, halves
    // to even; nothing when the ray misses the ground.
    std::optional<Vec3Int> RaycastGround();
    static bool PointerOverInterface();
};
