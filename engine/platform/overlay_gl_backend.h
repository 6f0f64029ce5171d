// Draws the debug overlay's ImGui draw lists with OpenGL ES 3: one small program, one vertex
// array, and the font atlas as a texture. Kept apart from the scene renderer, which hands
// over its frame with blending and depth off and the picture's framebuffer bound.
#pragma once

#include "engine/platform/gl_program.h"

struct ImDrawData;

class OverlayGlBackend {
public:
    // Needs a current GL ES 3 context with the gl:: entry points loaded; uploads the font
    // atlas of the current ImGui context. Throws std::runtime_error when the program fails.
    OverlayGlBackend();
    ~OverlayGlBackend();
    OverlayGlBackend(const OverlayGlBackend&) = delete;
    OverlayGlBackend& operator=(const OverlayGlBackend&) = delete;

    // Draws `data` into the bound framebuffer (its size is data->DisplaySize), and leaves
    // blending and the scissor off again.
    void Render(const ImDrawData* data);

private:
    Program _program;
    GLuint _vao = 0, _vertices = 0, _indices = 0, _font = 0;
};
