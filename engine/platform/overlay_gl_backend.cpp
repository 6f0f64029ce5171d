// The overlay's GL ES 3 drawing: vertices as ImGui lays them out (position, uv, packed colour),
// one draw call per command, clipped by the scissor.
#include "engine/platform/overlay_gl_backend.h"

#include <imgui.h>

#include <cstddef>

namespace {

// Draws a finished ImGui frame with one program, one vertex array and a pair of buffers that are
// refilled for each draw list. The constructor records the vertex layout in the vertex array,
// uploads the font atlas and hands its texture name to ImGui as the atlas's texture id; Render
// reads the id back from each command and binds it. Construction, drawing and destruction are all
// GL calls, so they need the same context current.
const char* VertexShader = R"(#version 300 es
uniform mat4 projection;
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 color;
out vec2 fragUv;
out vec4 fragColor;
void main() {
    fragUv = uv;
    fragColor = color;
    gl_Position = projection * vec4(position, 0.0, 1.0);
}
)";

// ImGui points plain shapes at a white texel of the atlas, so this one product serves both text
// and solid fills without a switch.
const char* FragmentShader = R"(#version 300 es
precision mediump float;
uniform sampler2D atlas;
in vec2 fragUv;
in vec4 fragColor;
out vec4 outColor;
void main() {
    outColor = fragColor * texture(atlas, fragUv);
}
)";

// The shader's input locations.
enum Attribute : GLuint { Position = 0, Uv = 1, Colour = 2 };

}  // namespace

OverlayGlBackend::OverlayGlBackend() {
    // Linked before the other GL objects are made: a constructor that throws runs no destructor,
    // so buffers made earlier would stay behind.
    _program = Link(VertexShader, FragmentShader, "debug overlay");

    gl::GenVertexArrays(1, &_vao);
    gl::GenBuffers(1, &_vertices);
    gl::GenBuffers(1, &_indices);
    gl::BindVertexArray(_vao);
    gl::BindBuffer(GL_ARRAY_BUFFER, _vertices);
    // The vertex array remembers the element buffer bound while it is bound, so Render need not
    // bind the indices. It does not remember the array buffer, which Render binds again.
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indices);
    gl::EnableVertexAttribArray(Position);
    gl::EnableVertexAttribArray(Uv);
    gl::EnableVertexAttribArray(Colour);
    auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
    gl::VertexAttribPointer(Position, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                            at(offsetof(ImDrawVert, pos)));
    gl::VertexAttribPointer(Uv, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                            at(offsetof(ImDrawVert, uv)));
    // Normalised: the four colour bytes reach the shader as 0 to 1, so 255 becomes 1.0.
    gl::VertexAttribPointer(Colour, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                            at(offsetof(ImDrawVert, col)));
    gl::BindVertexArray(0);

    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    gl::GenTextures(1, &_font);
    gl::BindTexture(GL_TEXTURE_2D, _font);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(_font)));
}

OverlayGlBackend::~OverlayGlBackend() {
    if (_font) gl::DeleteTextures(1, &_font);
    if (_vertices) gl::DeleteBuffers(1, &_vertices);
    if (_indices) gl::DeleteBuffers(1, &_indices);
    if (_vao) gl::DeleteVertexArrays(1, &_vao);
    if (_program.id) gl::DeleteProgram(_program.id);
}

void OverlayGlBackend::Render(const ImDrawData* data) {
    // Nothing to draw, or a display without area, returns before any GL state is touched; the
    // projection below divides by both sides.
    if (!data || data->CmdListsCount == 0) return;
    float width = data->DisplaySize.x, height = data->DisplaySize.y;
    if (width <= 0 || height <= 0) return;
    ImVec2 origin = data->DisplayPos;

    gl::Enable(GL_BLEND);
    // Alpha has its own source factor so that coverage adds up: half-transparent over a target
    // alpha of 0.5 gives 0.5 + 0.5 * 0.5 = 0.75, where the colour factors would give 0.5.
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_CULL_FACE);
    gl::Enable(GL_SCISSOR_TEST);
    gl::Viewport(0, 0, GLsizei(width), GLsizei(height));

    // ImGui's y runs down from the top left; the projection turns it into clip space.
    float l = origin.x, r = origin.x + width, t = origin.y, b = origin.y + height;
    // Stored column by column, with the translation in the last four. For origin 0,0 and 800 by
    // 600, x 0 and 800 become -1 and 1, and y 0 and 600 become 1 and -1.
    const float projection[16] = {2 / (r - l), 0, 0, 0,  0, 2 / (t - b),       0,
                                  0,           0, 0, -1, 0, (r + l) / (l - r), (t + b) / (b - t),
                                  0,           1};
    gl::UseProgram(_program.id);
    gl::UniformMatrix4fv(_program.U("projection"), 1, GL_FALSE, projection);
    gl::Uniform1i(_program.U("atlas"), 0);
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindVertexArray(_vao);
    gl::BindBuffer(GL_ARRAY_BUFFER, _vertices);

    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(list->VtxBuffer.Size * sizeof(ImDrawVert)),
                       list->VtxBuffer.Data, GL_STREAM_DRAW);
        gl::BufferData(GL_ELEMENT_ARRAY_BUFFER,
                       GLsizeiptr(list->IdxBuffer.Size * sizeof(ImDrawIdx)), list->IdxBuffer.Data,
                       GL_STREAM_DRAW);
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) {
                // The reset value is a marker, not a function, so it must not be called.
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState)
                    cmd.UserCallback(list, &cmd);
                continue;
            }
            // Clip rectangles share the vertices' coordinates, hence the origin is taken off. In a
            // height of 600, a clip from y 100 to 150 gives a scissor that starts at 450 and is 50
            // high.
            float x0 = cmd.ClipRect.x - origin.x, y0 = cmd.ClipRect.y - origin.y;
            float x1 = cmd.ClipRect.z - origin.x, y1 = cmd.ClipRect.w - origin.y;
            if (x1 <= x0 || y1 <= y0) continue;
            // The scissor counts from the bottom left.
            gl::Scissor(GLint(x0), GLint(height - y1), GLsizei(x1 - x0), GLsizei(y1 - y0));
            gl::BindTexture(GL_TEXTURE_2D, GLuint(reinterpret_cast<intptr_t>(cmd.GetTexID())));
            // IdxOffset counts indices while GL wants bytes: offset 6 with two-byte indices starts
            // at byte 12.
            gl::DrawElements(GL_TRIANGLES, GLsizei(cmd.ElemCount),
                             sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                             reinterpret_cast<const void*>(cmd.IdxOffset * sizeof(ImDrawIdx)));
        }
    }
    // Unbound so that a later element buffer binding elsewhere does not change this vertex array.
    gl::BindVertexArray(0);
    gl::UseProgram(0);
    gl::Disable(GL_SCISSOR_TEST);
    gl::Disable(GL_BLEND);
}
