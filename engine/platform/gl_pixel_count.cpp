// The node's pixels and its uncovered pixels, from a small pass of its own: red marks where
// the node lies, green where it also passes the depth test against the scene.
#include "engine/platform/gl_pixel_count.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/type_ptr.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/platform/gl_api.h"
#include "engine/platform/gl_mesh_pass.h"
#include "engine/platform/gl_mesh_shaders.h"
#include "engine/platform/gl_program.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_node.h"

namespace {

// Completed by MeshShaders::MeshVertex, which supplies World(). It is the lit program's position
// formula, so the depths can be compared with those of the copied picture.
const char* ShapeVertexBody = R"(
uniform mat4 uViewProj;
void main() {
    gl_Position = uViewProj * vec4(World(), 1.0);
}
)";

// Writes white to all four channels; the colour mask set before each draw decides whether it
// leaves a red mark, a green one or none.
const char* ShapeFragment = R"(#version 300 es
precision mediump float;
out vec4 outColor;
void main() { outColor = vec4(1.0); }
)";

// The alpha a mesh is judged by: 0 or less is not there, up to FaintOpacity covers nothing, 1 or
// more is solid. Opacity is clamped first, so 1.5 with a material alpha of 0.5 gives 0.5.
float Shown(const MeshRenderer& mr) {
    return std::clamp(mr.opacity, 0.0f, 1.0f) * mr.material.color.a;
}

// Climbs from `node` to the top of its tree. A node counts as under itself; a null on either side
// gives false.
bool Under(const SceneNode* node, const SceneNode* root) {
    for (const SceneNode* n = node; n; n = n->Parent())
        if (n == root) return true;
    return false;
}

}  // namespace

// The pass's own framebuffer, the last result and lists kept to reuse their storage. Count fills
// it and Last only reads the two numbers, so asking for them costs no GL work.
struct GlPixelCount::Impl {
    Program shape;
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;
    bool counted = false;
    int pixels = 0, visible = 0;
    std::vector<MeshRenderer*> own;
    std::vector<uint8_t> readBack;

    // Does nothing at an unchanged size; otherwise it makes both buffers anew and leaves this
    // framebuffer bound, with undefined contents. Count therefore binds, copies and clears after
    // calling it.
    void Resize(int w, int h) {
        if (fbo && w == width && h == height) return;
        Release();
        width = w;
        height = h;
        gl::GenRenderbuffers(1, &color);
        gl::BindRenderbuffer(GL_RENDERBUFFER, color);
        gl::RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        // The same format as the picture's depth, so that it can be copied over.
        gl::GenRenderbuffers(1, &depth);
        gl::BindRenderbuffer(GL_RENDERBUFFER, depth);
        gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        gl::GenFramebuffers(1, &fbo);
        gl::BindFramebuffer(GL_FRAMEBUFFER, fbo);
        gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            throw std::runtime_error("renderer: the pixel count's framebuffer is incomplete");
    }
    // Zeroes the names after deleting them, so calling it twice, or before the first Resize, does
    // nothing. The GL context must be current.
    void Release() {
        if (fbo) gl::DeleteFramebuffers(1, &fbo);
        if (color) gl::DeleteRenderbuffers(1, &color);
        if (depth) gl::DeleteRenderbuffers(1, &depth);
        fbo = color = depth = 0;
    }
    ~Impl() {
        Release();
        // The id is still 0 when Link threw in the constructor.
        if (shape.id) gl::DeleteProgram(shape.id);
    }
};

GlPixelCount::GlPixelCount() : _impl(std::make_unique<Impl>()) {
    _impl->shape =
        Link(MeshShaders::MeshVertex(ShapeVertexBody).c_str(), ShapeFragment, "Hidden/PixelCount");
}

GlPixelCount::~GlPixelCount() = default;

bool GlPixelCount::Last(int& pixels, int& visible) const {
    pixels = _impl->pixels;
    visible = _impl->visible;
    return _impl->counted;
}

// Finds the node's rectangle on screen, copies the scene's depth there, adds the see-through
// cover, draws the node twice into separate channels and counts the marks. The early returns come
// before any GL call of its own, so they have no state to put back.
void GlPixelCount::Count(const Camera& cam, const glm::mat4& viewProj, unsigned framebuffer,
                         Rect view, GlMeshPass& meshes) {
    Impl& r = *_impl;
    // Set before the early returns: a missing, inactive or offscreen node is a valid count of
    // zero, not the previous frame's numbers.
    r.counted = true;
    r.pixels = r.visible = 0;
    SceneNode* node = subject ? subject() : nullptr;
    if (!node || !node->ActiveInHierarchy()) return;
    node->GetComponentsInChildren(r.own);
    std::erase_if(r.own, [](MeshRenderer* mr) { return !mr->Enabled() || Shown(*mr) <= 0; });
    if (r.own.empty()) return;

    // The node's rectangle on screen, from its meshes' bounding spheres.
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    for (MeshRenderer* mr : r.own) {
        Vec3 c;
        float radius = 0;
        if (!meshes.WorldBounds(*mr, c, radius)) continue;
        // The three bits of `corner` pick the signs of x, y and z: 5 (binary 101) is +x, -y, +z.
        // The cube encloses the sphere, so the rectangle may be too large but does not cut the
        // mesh off.
        for (int corner = 0; corner < 8; ++corner) {
            Vec3 p = c + Vec3{corner & 1 ? radius : -radius, corner & 2 ? radius : -radius,
                              corner & 4 ? radius : -radius};
            glm::vec4 clip = viewProj * glm::vec4(p.x, p.y, p.z, 1);
            // Dividing by a w near zero or below would throw the corner far off or mirror it. The
            // huge bounds survive the later corners' min and max and are cut to the view below.
            if (clip.w <= 1e-4f) {  // partly behind the eye: the whole view
                lo[0] = lo[1] = -1e9f;
                hi[0] = hi[1] = 1e9f;
                continue;
            }
            float sx = view.x + (clip.x / clip.w * 0.5f + 0.5f) * view.width;
            float sy = view.y + (clip.y / clip.w * 0.5f + 0.5f) * view.height;
            lo[0] = std::min(lo[0], sx);
            lo[1] = std::min(lo[1], sy);
            hi[0] = std::max(hi[0], sx);
            hi[1] = std::max(hi[1], sy);
        }
    }
    // One pixel of margin on each side, then cut to the view. If no mesh had bounds, lo is still
    // 1e9 and hi -1e9, which leaves an empty rectangle; both values fit an int.
    int x0 = std::max(int(std::floor(lo[0])) - 1, int(view.x));
    int y0 = std::max(int(std::floor(lo[1])) - 1, int(view.y));
    int x1 = std::min(int(std::ceil(hi[0])) + 1, int(view.x + view.width));
    int y1 = std::min(int(std::ceil(hi[1])) + 1, int(view.y + view.height));
    auto vx = GLint(std::lround(view.x)), vy = GLint(std::lround(view.y));
    auto vw = GLsizei(std::lround(view.width)), vh = GLsizei(std::lround(view.height));
    if (x1 <= x0 || y1 <= y0) return;  // off the picture

    // Sized to the view's far corner, not just its width, so that the same pixel coordinates serve
    // both framebuffers: a view at x 100, 700 wide, needs 800.
    int fullW = int(std::lround(view.x + view.width)),
        fullH = int(std::lround(view.y + view.height));
    r.Resize(fullW, fullH);
    // The scene's depth where the node is: solid meshes, the node's own among them.
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, r.fbo);
    // A depth copy demands GL_NEAREST and equal depth formats.
    gl::BlitFramebuffer(x0, y0, x1, y1, x0, y0, x1, y1, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    gl::BindFramebuffer(GL_FRAMEBUFFER, r.fbo);
    gl::Viewport(vx, vy, vw, vh);
    gl::Enable(GL_SCISSOR_TEST);
    // The scissor also bounds the clear and both draws, so the work stays within the rectangle
    // that is read back.
    gl::Scissor(x0, y0, x1 - x0, y1 - y0);
    gl::Disable(GL_BLEND);
    gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::ClearColor(0, 0, 0, 0);
    // Colour only: clearing the depth would lose the scene just copied. Clearing obeys the colour
    // mask, hence the full mask before it.
    gl::Clear(GL_COLOR_BUFFER_BIT);
    gl::UseProgram(r.shape.id);
    gl::UniformMatrix4fv(r.shape.U("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));

    // See-through meshes that are not faint cover like solid ones: their depth goes in too.
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LESS);
    gl::DepthMask(GL_TRUE);
    gl::ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    if (Scene* scene = node->GetScene())
        for (MeshRenderer* mr : scene->FindComponents<MeshRenderer>()) {
            // Solid meshes are already in the copied depth, so only those between FaintOpacity and
            // 1 are added: 0.5 covers, 0.3 does not. The node's own are left out, or they would
            // count as its cover.
            float shown = Shown(*mr);
            int layer = mr->Node().layer;
            // Layers outside 0 to 31 have no bit in the mask and count as seen; testing them first
            // also keeps the shift in range.
            bool seen = layer < 0 || layer > 31 || ((cam.cullingMask >> layer) & 1) != 0;
            if (!mr->Enabled() || !seen || shown >= 1 || shown <= FaintOpacity ||
                Under(&mr->Node(), node))
                continue;
            meshes.DrawShape(*mr);
        }

    // Red: everywhere the node lies. Green: where it is in front of the scene (pulled a
    // little toward the eye so its own depth does not hide it).
    gl::DepthMask(GL_FALSE);
    // Without the depth test even hidden parts leave red, which gives the node's whole area.
    gl::Disable(GL_DEPTH_TEST);
    gl::ColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_FALSE);
    for (MeshRenderer* mr : r.own) meshes.DrawShape(*mr);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LEQUAL);
    gl::Enable(GL_POLYGON_OFFSET_FILL);
    // Negative values pull the depth nearer, which absorbs small differences between this
    // program's depths and the scene's.
    gl::PolygonOffset(-1.0f, -4.0f);
    // Green alone is writable, so the red marks of the first draw stay.
    gl::ColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_FALSE);
    for (MeshRenderer* mr : r.own) meshes.DrawShape(*mr);
    gl::Disable(GL_POLYGON_OFFSET_FILL);
    gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::DepthFunc(GL_LESS);

    int w = x1 - x0, h = y1 - y0;
    r.readBack.resize(size_t(w) * size_t(h) * 4);
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::ReadPixels(x0, y0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, r.readBack.data());
    for (size_t i = 0; i < r.readBack.size(); i += 4) {
        // The marks are 0 or 255, so any threshold between tells them apart. Overlapping meshes of
        // the node mark a pixel once, and asking for red as well keeps visible at or below pixels.
        bool lies = r.readBack[i] > 127;
        r.pixels += lies;
        r.visible += lies && r.readBack[i + 1] > 127;
    }

    // Back to the picture as the renderer left it.
    gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl::Viewport(vx, vy, vw, vh);
    // The scissor test stays on, now with the whole view as its box, for what the camera still
    // draws after this.
    gl::Scissor(vx, vy, vw, vh);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthMask(GL_TRUE);
}
