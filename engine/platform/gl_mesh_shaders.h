// GLSL ES 3.0 sources of the world's mesh programs: the lit program (hemisphere and sun light,
// shadow map, distance fog) in its full and its cheap form, and the shadow map's depth program.
#pragma once

#include <string>

namespace MeshShaders {
// The lit program's stages. `cheap` (the low quality level): light worked out per vertex (the
// meshes are flat-shaded) and a cheaper fog from the view depth instead of the distance to the
// eye. Both read the shadow map once a pixel, through its linear filter.
std::string LitVertex(bool cheap);
std::string LitFragment(bool cheap);
extern const char* const DepthVertex;
extern const char* const DepthFragment;
}  // namespace MeshShaders
