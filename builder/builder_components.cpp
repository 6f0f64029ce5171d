// Registration of the town builder's components.
#include "builder/builder_components.h"

#include "builder/audio_player.h"
#include "builder/builder_feedback.h"
#include "builder/bulldozer.h"
#include "builder/camera_movement.h"
#include "builder/game_manager.h"
#include "builder/grid_ground.h"
#include "builder/input_manager.h"
#include "builder/placement_manager.h"
#include "builder/road_fixer.h"
#include "builder/road_manager.h"
#include "builder/structure_manager.h"
#include "builder/structure_model.h"
#include "builder/test_scene.h"
#include "builder/town_keeper.h"
#include "builder/town_ride.h"
#include "builder/ui_controller.h"
#include "engine/scene/component_registry.h"

// Hands the builder's component classes to ComponentRegistry as template arguments, one call per
// class, with no arguments passed and no result kept. A new builder component needs its header
// included above and its own line here, and this has to run before a scene that names these types
// is loaded.
void RegisterBuilderComponents() {
    ComponentRegistry::Register<PlacementManager>();
    ComponentRegistry::Register<StructureModel>();
    ComponentRegistry::Register<RoadFixer>();
    ComponentRegistry::Register<RoadManager>();
    // The class declares its component name with the namespace in it, "Bravik::AudioPlayer",
    // whereas Bulldozer declares a bare one.
    ComponentRegistry::Register<Bravik::AudioPlayer>();
    ComponentRegistry::Register<StructureManager>();
    ComponentRegistry::Register<InputManager>();
    ComponentRegistry::Register<UIController>();
    ComponentRegistry::Register<GameManager>();
    ComponentRegistry::Register<Bravik::CameraMovement>();
    ComponentRegistry::Register<TestScene>();
    ComponentRegistry::Register<Bulldozer>();
    // Its reflected fields refer to placement, structure, bulldozer, game and input components, so
    // a scene that wires them needs those types registered too.
    ComponentRegistry::Register<BuilderFeedback>();
    ComponentRegistry::Register<TownKeeper>();
    ComponentRegistry::Register<TownRide>();
    ComponentRegistry::Register<GridGround>();
}
