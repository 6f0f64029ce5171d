// The builder's mode controller: binds the input slots to the road drawing, the building
// placement or the bulldozer for the chosen mode (no mode until a button is chosen), and moves and
// zooms the camera with the axes and the wheel.
#pragma once

#include "builder/bulldozer.h"
#include "builder/camera_movement.h"
#include "builder/input_manager.h"
#include "builder/road_manager.h"
#include "builder/structure_manager.h"
#include "builder/ui_controller.h"
#include "engine/scene/component.h"

enum class BuilderMode { None, Road, House, Special, Bulldoze };

class GameManager : public Component {
    TARVO_COMPONENT("GameManager")
public:
    Ref<Bravik::CameraMovement> cameraMovement;
    Ref<RoadManager> roadManager;
    Ref<InputManager> inputManager;
    Ref<UIController> uiController;
    Ref<StructureManager> structureManager;
    Ref<Bulldozer> bulldozer;             // optional; the bulldoze mode needs it
    BuilderMode mode = BuilderMode::None;  // the mode whose handlers are bound

    void Reflect(FieldVisitor& v) override;
    void Start() override;
    void Update() override;

    // Empties the three input slots.
    void ClearInputActions();
    void RoadPlacementHandler();
    void HousePlacementHandler();
    void SpecialPlacementHandler();
    void BulldozeHandler();
};
