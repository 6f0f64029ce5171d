// Camera projection: view space, viewport, screen, rays and matrices.
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/render/screen.h"
#include "engine/scene/scene.h"

namespace {
// Keeps the perspective divide finite for points in the camera's plane.
float AspectOf(const Rect& r) {
    // A rectangle without height gets aspect 1 instead of a division by zero.
    return r.height > 0 ? r.width / r.height : 1.0f;
}

// Depths closer to zero than a millionth are pushed out to it with their sign kept: -1e-9 becomes
// -1e-6, and 0 becomes 1e-6. A point just behind the camera therefore stays behind it.
float SafeDepth(float z) {
    constexpr float Eps = 1e-6f;
    if (std::fabs(z) >= Eps) return z;
    return z < 0 ? -Eps : Eps;
}
}  // namespace

void Camera::Reflect(FieldVisitor& v) {
    v.Field("fieldOfView", fieldOfView, FieldRange::Positive);
    v.Field("nearClipPlane", nearClipPlane, FieldRange::Positive);
    v.Field("farClipPlane", farClipPlane, FieldRange::Positive);
    v.Field("orthographic", orthographic);
    v.Field("orthographicSize", orthographicSize, FieldRange::Positive);
    v.Field("depth", depth);
    // The names stand in the order of the CameraClearFlags enumerators; keep both lists in step
    // when adding a value.
    v.Field("clearFlags", clearFlags, {"SolidColor", "Depth", "Nothing"});
    v.Field("backgroundColor", backgroundColor);
    v.Field("cullingMask", cullingMask);
    v.Field("targetTexture", targetTexture);
    v.Field("targetWidth", targetWidth);
    v.Field("targetHeight", targetHeight);
    v.Field("rectPosition", rectPosition);
    v.Field("rectSize", rectSize);
}

namespace {
// The cameras on active nodes in hierarchy order, as last found in one scene. Asked every frame
// (the map arrow, a coin burst placing itself), so the tree is walked again only when the scene's
// structure moved: every node or component added, freed, activated, deactivated or enabled moves
// it, so the pointers kept here stay valid while it stands still. Tags are read at each ask.
// Room for a few cameras without allocating; a scene with more walks every time.
struct CameraList {
    static constexpr size_t Room = 8;
    uint64_t serial = 0, version = 0;
    size_t count = 0;
    bool overflow = false;
    Camera* cameras[Room] = {};

    // Stores the serial and version it was built for, which Camera::Main compares at the next
    // call. Entries past `count` are left over from earlier walks and must not be read. A ninth
    // camera sets `overflow`, since the list is then incomplete.
    void Refresh(Scene& scene) {
        serial = scene.Serial();
        version = scene.StructureVersion();
        count = 0;
        overflow = false;
        scene.Root().Walk(false, [&](const SceneNode& n) {
            for (auto& comp : n.Components()) {
                if (!ComponentIs<Camera>(*comp)) continue;
                if (count == Room) {
                    overflow = true;
                    return false;
                }
                cameras[count++] = static_cast<Camera*>(comp.get());
            }
            return true;
        });
    }
};

// Checked at each call and not when the list is built, because a tag can change without the
// structure version moving.
bool IsMain(const Camera& c) {
    return c.Alive() && c.Node().tag == "MainCamera" && c.IsActiveAndEnabled();
}
}  // namespace

Camera* Camera::Main() {
    Scene* scene = Scene::Current();
    if (!scene) return nullptr;
    // One list serves the whole process. The scene's serial is compared as well as its version, so
    // a different scene with an equal version number still causes a refresh.
    static CameraList list;
    if (list.serial != scene->Serial() || list.version != scene->StructureVersion())
        list.Refresh(*scene);
    if (!list.overflow) {
        for (size_t i = 0; i < list.count; ++i)
            if (IsMain(*list.cameras[i])) return list.cameras[i];
        return nullptr;
    }
    // The list holds only the first eight cameras, and the main one may come later, so the tree
    // itself is searched.
    Camera* found = nullptr;
    scene->Root().Walk(false, [&](const SceneNode& n) {
        if (n.tag != "MainCamera") return true;
        for (auto& comp : n.Components())
            if (ComponentIs<Camera>(*comp) && IsMain(static_cast<Camera&>(*comp))) {
                found = static_cast<Camera*>(comp.get());
                return false;
            }
        return true;
    });
    return found;
}

std::vector<Camera*> Camera::AllInRenderOrder(Scene& scene) {
    std::vector<Camera*> out;
    for (Camera* c : scene.FindComponents<Camera>())
        if (c->Enabled()) out.push_back(c);
    // Depth is compared only within a group. A screen camera at depth 1, another at 0 and a
    // texture camera at 5 come out as texture 5, screen 0, screen 1. The sort must be stable to
    // keep hierarchy order between equals.
    std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) {
        bool ta = !a->targetTexture.empty(), tb = !b->targetTexture.empty();
        if (ta != tb) return ta;
        return a->depth < b->depth;
    });
    return out;
}

Rect Camera::PixelRect() const {
    // Target sizes below 1 count as 1. On a 1280 x 720 screen, rectPosition (0.5, 0) with rectSize
    // (0.5, 1) gives x 640, y 0, width 640, height 720.
    float w = targetTexture.empty() ? float(Screen::Width()) : float(std::max(targetWidth, 1));
    float h = targetTexture.empty() ? float(Screen::Height()) : float(std::max(targetHeight, 1));
    return {rectPosition.x * w, rectPosition.y * h, rectSize.x * w, rectSize.y * h};
}

float Camera::Aspect() const {
    return AspectOf(PixelRect());
}

Camera::Projection Camera::TakeProjection() const {
    const Transform& t = GetTransform();
    Projection p;
    p.eye = t.Position();
    p.toView = t.Rotation().Inverse();
    p.pixels = PixelRect();
    p.orthographic = orthographic;
    // In perspective this is the half height at depth 1: a 60 degree view gives tan(30°), about
    // 0.577, and at 16:9 a half width of about 1.026. Viewport multiplies it by the depth.
    p.halfHeight = orthographic ? orthographicSize : std::tan(fieldOfView * 0.5f * Deg2Rad);
    p.aspect = AspectOf(p.pixels);
    p.halfWidth = p.halfHeight * p.aspect;
    return p;
}

// Moves the point into the camera's axes, then maps -half..half to 0..1. With a 60 degree view, a
// point 10 ahead and 5.77 up lands at y = 0.5 + 0.5 * 5.77 / (10 * 0.577) = 1, the top edge.
// Behind a perspective camera x and y come out mirrored, so callers must look at z, which is
// returned unadjusted.
Vec3 Camera::Projection::Viewport(Vec3 world) const {
    Vec3 v = toView * (world - eye);
    if (orthographic)
        return {0.5f + 0.5f * v.x / halfWidth, 0.5f + 0.5f * v.y / halfHeight, v.z};
    float z = SafeDepth(v.z);
    return {0.5f + 0.5f * v.x / (z * halfWidth), 0.5f + 0.5f * v.y / (z * halfHeight), v.z};
}

Vec3 Camera::Projection::Screen(Vec3 world) const {
    Vec3 v = Viewport(world);
    return {pixels.x + v.x * pixels.width, pixels.y + v.y * pixels.height, v.z};
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    return TakeProjection().Viewport(world);
}

// The inverse of WorldToViewportPoint. In perspective the half extents grow with viewport.z, so at
// z = 0 every x and y yields the eye itself; an orthographic view has the same extents at each
// depth.
Vec3 Camera::ViewportToWorldPoint(Vec3 viewport) const {
    const Transform& t = GetTransform();
    float halfH =
        orthographic ? orthographicSize : std::tan(fieldOfView * 0.5f * Deg2Rad) * viewport.z;
    float halfW = halfH * Aspect();
    Vec3 v{(viewport.x * 2 - 1) * halfW, (viewport.y * 2 - 1) * halfH, viewport.z};
    return t.Position() + t.Rotation() * v;
}

Vec3 Camera::ViewportToScreenPoint(Vec3 viewport) const {
    Rect r = PixelRect();
    return {r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z};
}

Vec3 Camera::ScreenToViewportPoint(Vec3 screen) const {
    Rect r = PixelRect();
    return {(screen.x - r.x) / r.width, (screen.y - r.y) / r.height, screen.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    return TakeProjection().Screen(world);
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

// The near-plane point is both the ray's start and, in perspective, the end of the vector from the
// eye that gives the direction.
Ray Camera::ViewportPointToRay(Vec2 viewport) const {
    Vec3 onNear = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
    if (orthographic) return Ray(onNear, GetTransform().Forward());
    return Ray(onNear, onNear - GetTransform().Position());
}

// The z of 0 is a filler: ViewportPointToRay takes only x and y and supplies the near distance
// itself.
Ray Camera::ScreenPointToRay(Vec2 screen) const {
    Vec3 vp = ScreenToViewportPoint({screen.x, screen.y, 0});
    return ViewportPointToRay({vp.x, vp.y});
}

glm::mat4 Camera::ViewMatrix() const {
    const Transform& t = GetTransform();
    Quat q = t.Rotation();
    glm::mat4 rot = glm::mat4_cast(glm::quat(q.w, q.x, q.y, q.z));
    Vec3 p = t.Position();
    // The inverse of a rotation is its transpose. The translation is the negated position turned
    // by that inverse, as the world is moved first and rotated after.
    glm::mat4 view = glm::transpose(rot);
    glm::vec4 tr = view * glm::vec4(-p.x, -p.y, -p.z, 0);
    view[3] = glm::vec4(tr.x, tr.y, tr.z, 1);
    return view;
}

glm::mat4 Camera::ProjectionMatrix() const {
    float n = nearClipPlane, f = farClipPlane;
    float aspect = Aspect();
    glm::mat4 m(0.0f);  // m[column][row]
    if (orthographic) {
        float halfH = orthographicSize, halfW = halfH * aspect;
        m[0][0] = 1 / halfW;
        m[1][1] = 1 / halfH;
        // Depth is mapped linearly: z = n gives (2n - f - n) / (f - n) = -1, and z = f gives 1.
        m[2][2] = 2 / (f - n);
        m[3][2] = -(f + n) / (f - n);
        m[3][3] = 1;
        return m;
    }
    float halfH = std::tan(fieldOfView * 0.5f * Deg2Rad), halfW = halfH * aspect;
    m[0][0] = 1 / halfW;
    m[1][1] = 1 / halfH;
    // Together with w = z from m[2][3], z = n gives clip z -n over w n, which is -1, and z = f
    // gives f over f, which is 1.
    m[2][2] = (f + n) / (f - n);
    m[3][2] = -2 * f * n / (f - n);
    m[2][3] = 1;
    return m;
}
