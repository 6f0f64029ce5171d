// Built-in primitive names of the mesh renderer, and the check of the model it names.
#include "engine/render/mesh_renderer.h"

#include "engine/render/model.h"

bool MeshRenderer::IsPrimitive(std::string_view name) {
    // Names are compared exactly, so "Cube" is no primitive.
    return name == "cube" || name == "sphere" || name == "capsule" || name == "plane" ||
           name == "quad";
}

void MeshRenderer::CheckAssets(std::vector<std::pair<std::string, std::string>>& problems) const {
    if (model.empty()) {
        if (!IsPrimitive(mesh))
            problems.emplace_back("mesh", "'" + mesh +
                                              "' is no primitive (cube, sphere, capsule, plane, "
                                              "quad) and no model is named");
        return;
    }
    std::string error;
    // The outline is enough to know the mesh is there; the vertices are built when drawn.
    auto loaded = ModelLibrary::Outline(model, &error);
    if (!loaded) {
        problems.emplace_back("model", error);
        return;
    }
    if (!loaded->HasMesh(mesh))
        problems.emplace_back("mesh", "model " + model + " has no mesh '" + mesh + "' (it has " +
                                          loaded->MeshNames() + ")");
}
