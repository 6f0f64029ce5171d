// The on-screen distance ahead of the courier, found by bisection along the ground line.
#include "ui/seen_ahead.h"

#include "engine/render/camera.h"

namespace {
bool Shows(const Camera& camera, Vec3 p) {
    Vec3 v = camera.WorldToViewportPoint(p);
    return v.z > camera.nearClipPlane && v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1;
}
}  // namespace

float SeenAheadDistance(const Camera& camera, Vec3 from, Vec3 heading, float most) {
    heading.y = 0;
    float length = heading.Length();
    if (length < 1e-6f || !Shows(camera, from)) return 0;
    heading = heading / length;
    // The picture is convex and so is its ground: once the line leaves it, it stays out.
    if (Shows(camera, from + heading * most)) return most;
    float in = 0, out = most;
    while (out - in > 0.05f) {
        float mid = (in + out) / 2;
        (Shows(camera, from + heading * mid) ? in : out) = mid;
    }
    return in;
}
