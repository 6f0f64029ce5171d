// GLSL ES 3.0 sources of the world's mesh programs: the lit program (hemisphere and sun light,
// shadow map, distance fog) in its full and its cheap form, and the shadow map's depth program.
#pragma once

#include <string>

namespace MeshShaders {
// The lit program's stages. Both work the light out per vertex (the meshes are flat-shaded) and
// read the shadow map once a pixel, through its linear filter. `cheap` (the low quality
// level): a cheaper fog from the view depth instead of the distance to the eye. `textured`:
// reads the material's picture (and cuts out its clear pixels); without, vertex colours only.
std::string LitVertex(bool cheap, bool textured);
// A vertex stage of a program of its own over GlMeshPass's meshes (DrawShape): `body` (a main
// and what it needs) after the mesh inputs and World(), the vertex's place in the world.
std::string MeshVertex(const char* body);
std::string LitFragment(bool cheap, bool textured);
std::string DepthVertex();
extern const char* const DepthFragment;
}  // namespace MeshShaders
