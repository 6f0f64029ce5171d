// Where a render-target camera lies on its kept backdrop, and when the backdrop is drawn anew.
#include "engine/platform/gl_backdrop.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/camera.h"
#include "engine/scene/transform.h"

// Decides which cameras can use a kept backdrop and finds the window of it that matches the
// camera's picture. Place compares the camera with the state saved at the last redraw, recentres
// the backdrop when they no longer fit, and then sets the copy corner and matrices the getters
// return.
bool GlBackdrop::Suits(const Camera& cam) {
    return cam.orthographic && !cam.targetTexture.empty() &&
           cam.clearFlags == CameraClearFlags::SolidColor && cam.rectPosition.x == 0 &&
           cam.rectPosition.y == 0 && cam.rectSize.x == 1 && cam.rectSize.y == 1;
}

bool GlBackdrop::Place(const Camera& cam) {
    const Transform& t = cam.GetTransform();
    Vec3 p = t.Position(), right = t.Right(), up = t.Up(), forward = t.Forward();
    int w = std::max(cam.targetWidth, 1), h = std::max(cam.targetHeight, 1);
    float pixel = 2 * cam.orthographicSize / float(h);
    auto same = [](Vec3 a, Vec3 b) { return (a - b).Length() < 1e-6f; };
    Vec3 d = p - _at;
    // The slide since the last redraw, in backdrop pixels along its own axes.
    float dx = Vec3::Dot(d, _right) / _pixel, dy = Vec3::Dot(d, _up) / _pixel;
    bool fresh = !_drawn || w != _width || h != _height || cam.orthographicSize != _size ||
                 cam.nearClipPlane != _near || cam.farClipPlane != _far || !same(right, _right) ||
                 !same(up, _up) || !same(forward, _forward) ||
                 std::fabs(Vec3::Dot(d, _forward)) > 1e-3f * _pixel ||
                 std::fabs(dx) > float(_pad) - 1 || std::fabs(dy) > float(_pad) - 1;
    if (fresh) {
        _drawn = true;
        _at = p;
        _right = right;
        _up = up;
        _forward = forward;
        _size = cam.orthographicSize;
        _near = cam.nearClipPlane;
        _far = cam.farClipPlane;
        _pixel = pixel;
        _width = w;
        _height = h;
        // At height 400 the pad is 100. Slides stop at 99 pixels, so the copy corner stays within
        // 1 to 199 and the picture inside the target.
        _pad = std::max(1, int(std::lround(float(h) * Margin)));
        target.Resize(w + 2 * _pad, h + 2 * _pad);
        dx = dy = 0;
        // The camera's projection widened by the margin, looking from the backdrop's place.
        glm::mat4 wide = cam.ProjectionMatrix();
        // A smaller scale shows more world at the same pixel size: 600 of 800 pixels gives 0.75.
        wide[0][0] *= float(w) / float(w + 2 * _pad);
        wide[1][1] *= float(h) / float(h + 2 * _pad);
        _backdropViewProj = wide * cam.ViewMatrix();
    }
    int sx = int(std::lround(dx)), sy = int(std::lround(dy));
    _copyX = _pad + sx;
    _copyY = _pad + sy;
    // The camera as if it stood on the backdrop's pixel grid: the view moved by what rounding
    // took off.
    Vec3 snapped = _at + _right * (float(sx) * _pixel) + _up * (float(sy) * _pixel);
    // At most half a pixel along each axis: a slide of 3.4 copies at 3 and leaves 0.4 here.
    Vec3 off = p - snapped;
    _viewProj = cam.ProjectionMatrix() * cam.ViewMatrix() *
                glm::translate(glm::mat4(1.0f), glm::vec3(off.x, off.y, off.z));
    return fresh;
}
