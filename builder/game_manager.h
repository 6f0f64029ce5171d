// The builder's mode controller: binds the input slots to the road drawing or the
// building placement for the chosen mode, and moves the camera with the axes.
#pragma once

#include "builder/camera_movement.h"
#include "builder/input_manager.h"
#include "builder/road_manager.h"
#include "builder/structure_manager.h"
#include "builder/ui_controller.h"
#include "engine/scene/component.h"

class GameManager : public Component {
    TARVO_COMPONENT("GameManager")
public:
    Ref<Bravik::CameraMovement> cameraMovement;
    Ref<RoadManager> roadManager;
    Ref<InputManager> inputManager;
    Ref<UIController> uiController;
    Ref<StructureManager> structureManager;

    void Reflect(FieldVisitor& v) override;
    void Start() override;
    void Update() override;

    // Empties the three input slots.
    void ClearInputActions();
    void RoadPlacementHandler();
    void HousePlacementHandler();
    void SpecialPlacementHandler();
};
