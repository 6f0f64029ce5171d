#include "ui/presentation_components.h"

#include "engine/scene/component_registry.h"
#include "ui/audio_manager.h"

void RegisterPresentationComponents() {
    ComponentRegistry::Register<AudioManager>();
}
