// Builder modes and camera movement.
#include "builder/game_manager.h"

using Tessel::Delegate;

void GameManager::Reflect(FieldVisitor& v) {
    v.Field("cameraMovement", cameraMovement);
    v.Field("roadManager", roadManager);
    v.Field("inputManager", inputManager);
    v.Field("uiController", uiController);
    v.Field("structureManager", structureManager);
    v.Field("bulldozer", bulldozer);
}

// Subscribes this component to the four mode buttons. From then on control comes from the buttons:
// each handler empties the input slots, records its mode and binds its own tool to them.
void GameManager::Start() {
    uiController->OnRoadPlacement.Add(
        Delegate<void()>::Bind(this, &GameManager::RoadPlacementHandler));
    uiController->OnHousePlacement.Add(
        Delegate<void()>::Bind(this, &GameManager::HousePlacementHandler));
    uiController->OnSpecialPlacement.Add(
        Delegate<void()>::Bind(this, &GameManager::SpecialPlacementHandler));
    uiController->OnBulldoze.Add(Delegate<void()>::Bind(this, &GameManager::BulldozeHandler));
    // The builder starts in no mode: presses do nothing until a mode button is chosen (the
    // hint line asks for one).
}

void GameManager::Update() {
    Vec2 axes = inputManager->CameraMovementVector();
    // The two input axes lie on the ground plane, so the second one goes to z: (0, 1) becomes (0,
    // 0, 1). The call is made even for zero axes, because it also keeps the view over the grid.
    cameraMovement->MoveCamera({axes.x, 0, axes.y});
    if (float zoom = inputManager->zoomInput; zoom != 0) cameraMovement->ZoomCamera(zoom);
}

// Each mode handler calls this before it binds anything. Without it the tool of the previous mode
// would stay bound, and one click would serve both modes.
void GameManager::ClearInputActions() {
    InputManager& input = *inputManager;
    input.OnMouseClick.Clear();
    input.OnMouseHold.Clear();
    input.OnMouseUp.Clear();
}

// The one mode that uses all three slots: press and hold both feed PlaceRoad, so a drag runs
// through the same code as a click, and the release ends the stroke.
void GameManager::RoadPlacementHandler() {
    ClearInputActions();
    mode = BuilderMode::Road;
    RoadManager* road = &*roadManager;
    inputManager->OnMouseClick.Add(Delegate<void(Vec3Int)>::Bind(road, &RoadManager::PlaceRoad));
    inputManager->OnMouseHold.Add(Delegate<void(Vec3Int)>::Bind(road, &RoadManager::PlaceRoad));
    inputManager->OnMouseUp.Add(Delegate<void()>::Bind(road, &RoadManager::FinishPlacingRoad));
}

// Binds the click slot alone; hold and release stay empty after the clearing, so dragging places
// nothing.
void GameManager::HousePlacementHandler() {
    ClearInputActions();
    mode = BuilderMode::House;
    inputManager->OnMouseClick.Add(
        Delegate<void(Vec3Int)>::Bind(&*structureManager, &StructureManager::PlaceHouse));
}

void GameManager::SpecialPlacementHandler() {
    ClearInputActions();
    mode = BuilderMode::Special;
    inputManager->OnMouseClick.Add(
        Delegate<void(Vec3Int)>::Bind(&*structureManager, &StructureManager::PlaceSpecial));
}

void GameManager::BulldozeHandler() {
    ClearInputActions();
    mode = BuilderMode::Bulldoze;
    inputManager->OnMouseClick.Add(Delegate<void(Vec3Int)>::Bind(&*bulldozer, &Bulldozer::Remove));
}
