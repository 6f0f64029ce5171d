// Cameras: projection between world, viewport and screen space, and the order the renderer
// draws them in. A camera looks along its node's +z with +y up; viewport (0, 0) is the bottom
// left and (1, 1) the top right of its rectangle.
#pragma once

#include <glm/mat4x4.hpp>
#include <string>
#include <vector>

#include "engine/math/ray.h"
#include "engine/math/rect.h"
#include "engine/scene/component.h"

class Scene;

enum class CameraClearFlags { SolidColor, Depth, Nothing };

class Camera : public Component {
    TARVO_COMPONENT("Camera")
public:
    float fieldOfView = 60;      // vertical, degrees
    float nearClipPlane = 0.3f;  // world units
    float farClipPlane = 1000;   // world units
    bool orthographic = false;
    float orthographicSize = 5;  // half the view height, world units
    float depth = 0;             // cameras draw in increasing depth
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    int cullingMask = -1;       // one bit per layer; -1 draws every layer
    std::string targetTexture;  // render target name; empty draws to the screen
    int targetWidth = 512;      // pixels of the render target
    int targetHeight = 512;
    Vec2 rectPosition{0, 0};  // normalized viewport rectangle on the target
    Vec2 rectSize{1, 1};

    void Reflect(FieldVisitor& v) override;

    // The first enabled camera on an active node tagged "MainCamera" in the current scene.
    static Camera* Main();
    // Enabled cameras on active nodes: render-target cameras first, then by depth
    // (hierarchy order between equal depths).
    static std::vector<Camera*> AllInRenderOrder(Scene& scene);

    // Pixels of the target (screen or render texture) covered by this camera.
    Rect PixelRect() const;
    float Aspect() const;

    // Viewport point: x, y in [0, 1] inside the view, z the distance in front of the camera
    // along its forward axis (negative behind it).
    Vec3 WorldToViewportPoint(Vec3 world) const;
    Vec3 ViewportToWorldPoint(Vec3 viewport) const;
    // Screen point: x, y in pixels from the bottom left of the target, z as for viewports.
    Vec3 WorldToScreenPoint(Vec3 world) const;
    // The camera's pose and lens taken once, for many points in a row: each point comes out
    // as WorldToViewportPoint and WorldToScreenPoint give it.
    struct Projection {
        Vec3 eye;
        Quat toView;  // world to the camera's axes
        Rect pixels;
        float aspect = 1;  // as Aspect gives it
        float halfWidth = 1, halfHeight = 1;  // at unit depth; the half extents when orthographic
        bool orthographic = false;
        Vec3 Viewport(Vec3 world) const;
        Vec3 Screen(Vec3 world) const;
    };
    Projection TakeProjection() const;
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    Vec3 ScreenToViewportPoint(Vec3 screen) const;
    Vec3 ViewportToScreenPoint(Vec3 viewport) const;
    // Rays start on the near plane; perspective rays leave the eye, orthographic rays run
    // along the forward axis.
    Ray ViewportPointToRay(Vec2 viewport) const;
    Ray ScreenPointToRay(Vec2 screen) const;

    // For the renderer: world -> view (x right, y up, z forward) and view -> clip
    // (w = view z, so clip z runs from -1 at the near plane to 1 at the far plane).
    glm::mat4 ViewMatrix() const;
    glm::mat4 ProjectionMatrix() const;
};
