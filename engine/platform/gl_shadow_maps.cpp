// Where the sun's two depth maps lie, when the still one is drawn again, and their GL textures.
#include "engine/platform/gl_shadow_maps.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <stdexcept>

#include "engine/platform/gl_api.h"
#include "engine/platform/gl_mesh_pass.h"
#include "engine/render/camera.h"

namespace {

constexpr float Casters = 200;       // world units toward the light that may still cast
constexpr float Reach = 160;         // the longest view ray that still gets shadows
constexpr float StillMargin = 0.3f;  // of the view's stretch, on every side of the still map
constexpr float SizeStep = 8;        // world units the still map's sides are rounded up to

// `v` rounded down to whole steps of `step`.
float Snap(float v, float step) {
    return step > 0 ? std::floor(v / step) * step : v;
}

}  // namespace

GlShadowMaps::GlShadowMaps() {
    // Room for the moving casters' places, so that a frame does not allocate.
    _covered.reserve(64);
}

GlShadowMaps::~GlShadowMaps() {
    for (Map* m : {&_still, &_shadow}) {
        if (m->fbo) gl::DeleteFramebuffers(1, &m->fbo);
        if (m->texture) gl::DeleteTextures(1, &m->texture);
    }
}

void GlShadowMaps::Ensure(Map& map, int size) {
    if (map.fbo && map.size == size) return;
    if (map.fbo) gl::DeleteFramebuffers(1, &map.fbo);
    if (map.texture) gl::DeleteTextures(1, &map.texture);
    map.size = size;
    gl::GenTextures(1, &map.texture);
    gl::BindTexture(GL_TEXTURE_2D, map.texture);
    // Sixteen bits: a software renderer reads half the memory per lookup (a tenth of the
    // frame's time at the low level), and over a few hundred units of depth a step is still
    // well under the bias.
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT,
                   GL_UNSIGNED_SHORT, nullptr);
    // Linear filtering of a compared map blends the four texels' answers: a soft edge at the
    // cost of one lookup.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    gl::GenFramebuffers(1, &map.fbo);
    gl::BindFramebuffer(GL_FRAMEBUFFER, map.fbo);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, map.texture, 0);
    if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error("renderer: the shadow map's framebuffer is incomplete");
    // An empty map reads as lit everywhere.
    gl::Viewport(0, 0, size, size);
    gl::Clear(GL_DEPTH_BUFFER_BIT);
    if (&map == &_still) _stillMoved = true;
}

void GlShadowMaps::Place(const Camera& cam, const SceneLight& light, int size, float groundHeight) {
    glm::vec3 dir =
        glm::normalize(glm::vec3(light.direction.x, light.direction.y, light.direction.z));
    if (dir != _dir) {
        _dir = dir;
        glm::vec3 up = std::fabs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        _view = glm::lookAt(glm::vec3(0), dir, up);
        _stillMoved = true;
    }
    Ensure(_still, size);
    Ensure(_shadow, size);

    // The stretch the view shows: each corner ray of the picture from the near plane to the
    // ground (or as far as shadows reach). Whatever the picture shows lies on those rays'
    // segments, from the ground up to the roofs; anything that casts a shadow on it lies
    // toward the light from there, inside the depth range.
    LightBox lit{glm::vec2(INFINITY), glm::vec2(-INFINITY)};
    float nearZ = std::max(cam.nearClipPlane, 0.1f), farZ = std::min(cam.farClipPlane, Reach);
    for (float x : {0.0f, 1.0f})
        for (float y : {0.0f, 1.0f}) {
            Vec3 a = cam.ViewportToWorldPoint({x, y, nearZ});
            Vec3 b = cam.ViewportToWorldPoint({x, y, farZ});
            if (a.y > groundHeight && b.y < groundHeight)
                b = a + (b - a) * ((a.y - groundHeight) / (a.y - b.y));
            for (const Vec3& p : {a, b}) {
                glm::vec2 v(_view * glm::vec4(p.x, p.y, p.z, 1));
                lit.lo = glm::min(lit.lo, v);
                lit.hi = glm::max(lit.hi, v);
            }
        }
    float side = std::max({lit.Width(), lit.Height(), 1.0f});

    // The box: the view's stretch with a margin, its sides rounded up so that a slightly
    // different view keeps the same box, its corner on its own texel grid (shadow edges do
    // not crawl when it moves). Kept while the view's stretch stays inside and it is not
    // much too large for it.
    float slack = 4 * StillMargin * side + 2 * SizeStep;
    bool fits = _box.Holds(lit) && _box.Width() <= lit.Width() + slack &&
                _box.Height() <= lit.Height() + slack;
    if (!_stillMoved && fits) return;
    LightBox b;
    glm::vec2 centre = (lit.lo + lit.hi) * 0.5f;
    glm::vec2 extent(std::ceil((lit.Width() + 2 * StillMargin * side) / SizeStep) * SizeStep,
                     std::ceil((lit.Height() + 2 * StillMargin * side) / SizeStep) * SizeStep);
    glm::vec2 texel = extent / float(size);
    b.lo = {Snap(centre.x - extent.x / 2, texel.x), Snap(centre.y - extent.y / 2, texel.y)};
    b.hi = b.lo + extent;
    // The depth range: from the ground under the box's corners back toward the light.
    glm::vec3 n = glm::mat3(_view) * glm::vec3(0, 1, 0);
    glm::vec3 p0(_view * glm::vec4(0, groundHeight, 0, 1));
    float nearest = INFINITY, farthest = -INFINITY;
    for (float x : {b.lo.x, b.hi.x})
        for (float y : {b.lo.y, b.hi.y}) {
            float z =
                std::fabs(n.z) > 1e-4f ? p0.z - (n.x * (x - p0.x) + n.y * (y - p0.y)) / n.z : p0.z;
            nearest = std::min(nearest, -z);
            farthest = std::max(farthest, -z);
        }
    b.nearDepth = nearest - Casters;
    b.farDepth = farthest + 2;
    _box = b;
    _viewProj = glm::ortho(b.lo.x, b.hi.x, b.lo.y, b.hi.y, b.nearDepth, b.farDepth) * _view;
    _stillMoved = true;
}

bool GlShadowMaps::StillDue(uint64_t signature) {
    if (_stillDrawn && !_stillMoved && signature == _stillSignature) return false;
    _stillDrawn = true;
    _stillMoved = false;
    _stillSignature = signature;
    return true;
}

void GlShadowMaps::BeginStill() {
    gl::BindFramebuffer(GL_FRAMEBUFFER, _still.fbo);
    gl::Viewport(0, 0, _still.size, _still.size);
    gl::Disable(GL_SCISSOR_TEST);
    gl::DepthMask(GL_TRUE);
    gl::Clear(GL_DEPTH_BUFFER_BIT);
}

void GlShadowMaps::Copy(const Rect& r) const {
    gl::BlitFramebuffer(r.x0, r.y0, r.x1, r.y1, r.x0, r.y0, r.x1, r.y1, GL_DEPTH_BUFFER_BIT,
                        GL_NEAREST);
}

void GlShadowMaps::BeginMoving(bool stillRedrawn) {
    gl::Disable(GL_SCISSOR_TEST);
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, _still.fbo);
    gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, _shadow.fbo);
    if (stillRedrawn)
        Copy({0, 0, _still.size, _still.size});
    else
        for (const Rect& r : _covered) Copy(r);
    _covered.clear();
    gl::BindFramebuffer(GL_FRAMEBUFFER, _shadow.fbo);
    gl::Viewport(0, 0, _shadow.size, _shadow.size);
    gl::DepthMask(GL_TRUE);
}

void GlShadowMaps::Cover(const glm::vec3& centre, float radius) {
    glm::vec2 c(_view * glm::vec4(centre, 1));
    glm::vec2 scale = float(_shadow.size) / (_box.hi - _box.lo);
    // Two texels more on every side: the filter and the depth offset reach that far.
    glm::vec2 lo = (c - radius - _box.lo) * scale - 2.0f,
              hi = (c + radius - _box.lo) * scale + 2.0f;
    Rect r{std::max(0, int(std::floor(lo.x))), std::max(0, int(std::floor(lo.y))),
           std::min(_shadow.size, int(std::ceil(hi.x))),
           std::min(_shadow.size, int(std::ceil(hi.y)))};
    if (r.x0 >= r.x1 || r.y0 >= r.y1) return;
    // Overlapping places are copied back once, as their union.
    for (Rect& o : _covered)
        if (r.x0 < o.x1 && o.x0 < r.x1 && r.y0 < o.y1 && o.y0 < r.y1) {
            o = {std::min(o.x0, r.x0), std::min(o.y0, r.y0), std::max(o.x1, r.x1),
                 std::max(o.y1, r.y1)};
            return;
        }
    _covered.push_back(r);
}
