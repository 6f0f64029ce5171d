// GLSL ES 3.0 sources of the renderer's flat and full-screen programs, and the image effects
// it can run by shader name.
#pragma once

#include <vector>

#include "engine/render/material.h"

namespace RendererShaders {
// Sprites and UI: vertex colours times the texture; the font atlas keeps coverage in red.
extern const char* const FlatVertexSource;
extern const char* const FlatFragment;
// Full-screen passes: one triangle covering the viewport, no vertex buffer.
extern const char* const PassVertex;
extern const char* const CopyFragment;

struct Effect {
    const char* name;  // the shader name a material asks for
    const char* fragment;
    std::vector<ShaderProperty> properties;
};
const std::vector<Effect>& Effects();
}  // namespace RendererShaders
