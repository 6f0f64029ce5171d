// Registration of the render components.
#include "engine/render/render_components.h"

#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/component_registry.h"

// Hands the camera, sprite and mesh renderer types to ComponentRegistry; a further type would need
// its own call here.
void RegisterRenderComponents() {
    ComponentRegistry::Register<Camera>();
    ComponentRegistry::Register<SpriteRenderer>();
    ComponentRegistry::Register<MeshRenderer>();
}
