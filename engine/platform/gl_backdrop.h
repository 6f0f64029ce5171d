// The still part of an orthographic render-target camera's picture (the city under the map),
// drawn a margin larger than the picture and kept: while the camera only slides across its
// view by less than the margin and nothing still in view changed, the picture is this
// backdrop copied at the camera's offset in whole pixels, with what moves drawn over it. The
// camera is drawn from its place rounded to the backdrop's pixels, so both parts agree.
#pragma once

#include <cstdint>
#include <glm/mat4x4.hpp>

#include "engine/math/vec.h"
#include "engine/platform/gl_render_target.h"

class Camera;

class GlBackdrop {
public:
    static constexpr float Margin = 0.25f;  // of the picture's height, on every side

    // Whether a camera can be drawn over a backdrop: orthographic, over its whole target,
    // which it clears to its colour.
    static bool Suits(const Camera& cam);

    ~GlBackdrop() { target.Release(); }

    // Works out where `cam` lies on the backdrop; true when the backdrop has to be drawn anew
    // (first, or the camera turned, zoomed or slid past the margin), in which case it is placed
    // round the camera. Then BackdropViewProj, ViewProj and the copy's corner hold.
    bool Place(const Camera& cam);
    // The view-projection the backdrop is drawn with.
    const glm::mat4& BackdropViewProj() const { return _backdropViewProj; }
    // The camera's view-projection from its place rounded to the backdrop's pixels.
    const glm::mat4& ViewProj() const { return _viewProj; }
    // The backdrop's pixel at the picture's lower left corner.
    int CopyX() const { return _copyX; }
    int CopyY() const { return _copyY; }
    // World units a pixel.
    float Pixel() const { return _pixel; }

    GlRenderTarget target;
    uint64_t signature = 0;  // of the still meshes it shows

private:
    bool _drawn = false;
    Vec3 _at{}, _right{}, _up{}, _forward{};
    float _size = 0, _near = 0, _far = 0, _pixel = 1;
    int _width = 0, _height = 0, _pad = 0, _copyX = 0, _copyY = 0;
    glm::mat4 _backdropViewProj{1.0f}, _viewProj{1.0f};
};
