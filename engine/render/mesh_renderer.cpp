// Built-in primitive names of the mesh renderer.
#include "engine/render/mesh_renderer.h"

bool MeshRenderer::IsPrimitive(std::string_view name) {
    return name == "cube" || name == "sphere" || name == "capsule" || name == "plane" ||
           name == "quad";
}
