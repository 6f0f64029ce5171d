// Registration of the delivery game's presentation components for scene files.
#include "ui/ui_components.h"

#include "engine/scene/component_registry.h"
#include "ui/empty_raycast.h"

void RegisterUiGameComponents() {
    ComponentRegistry::Register<EmptyRaycast>();
}
