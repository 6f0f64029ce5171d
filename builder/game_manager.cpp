// Builder modes and camera movement.
#include "builder/game_manager.h"

using Tessel::Delegate;

void GameManager::Reflect(FieldVisitor& v) {
    v.Field("cameraMovement", cameraMovement);
    v.Field("roadManager", roadManager);
    v.Field("inputManager", inputManager);
    v.Field("uiController", uiController);
    v.Field("structureManager", structureManager);
}

void GameManager::Start() {
    uiController->OnRoadPlacement.Add(
        Delegate<void()>::Bind(this, &GameManager::RoadPlacementHandler));
    uiController->OnHousePlacement.Add(
        Delegate<void()>::Bind(this, &GameManager::HousePlacementHandler));
    uiController->OnSpecialPlacement.Add(
        Delegate<void()>::Bind(this, &GameManager::SpecialPlacementHandler));
}

void GameManager::Update() {
    Vec2 axes = inputManager->CameraMovementVector();
    cameraMovement->MoveCamera({axes.x, 0, axes.y});
}

void GameManager::ClearInputActions() {
    InputManager& input = *inputManager;
    input.OnMouseClick.Clear();
    input.OnMouseHold.Clear();
    input.OnMouseUp.Clear();
}

void GameManager::RoadPlacementHandler() {
    ClearInputActions();
    RoadManager* road = &*roadManager;
    inputManager->OnMouseClick.Add(Delegate<void(Vec3Int)>::Bind(road, &RoadManager::PlaceRoad));
    inputManager->OnMouseHold.Add(Delegate<void(Vec3Int)>::Bind(road, &RoadManager::PlaceRoad));
    inputManager->OnMouseUp.Add(Delegate<void()>::Bind(road, &RoadManager::FinishPlacingRoad));
}

void GameManager::HousePlacementHandler() {
    ClearInputActions();
    inputManager->OnMouseClick.Add(
        Delegate<void(Vec3Int)>::Bind(&*structureManager, &StructureManager::PlaceHouse));
}

void GameManager::SpecialPlacementHandler() {
    ClearInputActions();
    inputManager->OnMouseClick.Add(
        Delegate<void(Vec3Int)>::Bind(&*structureManager, &StructureManager::PlaceSpecial));
}
