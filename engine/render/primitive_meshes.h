// The built-in primitive meshes (cube, sphere, capsule, plane, quad) as model meshes, so that
// they are drawn, bounded and culled like the meshes of model files.
#pragma once

#include <string_view>

#include "engine/render/model.h"

namespace PrimitiveMeshes {
// The primitive of that name ("cube", ...), white; null for other names.
const ModelMesh* Find(std::string_view name);
}  // namespace PrimitiveMeshes
