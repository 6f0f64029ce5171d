// The OpenGL ES 3.0 renderer: the frame's render phase, in named passes. The shadow pass draws
// the light's depth map for the game camera; the map pass draws the cameras with render
// targets (named render textures, which raw images can show), only when their picture is due;
// the scene pass draws the screen cameras into the picture and the post pass runs their image
// effects; the UI pass draws the screen canvases and the debug overlay. The picture is made in
// an offscreen framebuffer that screenshots read and that is copied to the window. The quality
// level (RenderQuality) picks the shadow map's size, the lit program, the post pass and the
// map's pace. Every buffer is kept between frames. Needs a current GL context.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/engine.h"
#include "engine/math/rect.h"
#include "engine/math/vec.h"
#include "engine/platform/gl_mesh_pass.h"
#include "engine/render/render_quality.h"

class Camera;

class GlRenderer final : public EngineModule {
public:
    // Loads the GL entry points and builds the shaders; throws std::runtime_error naming
    // what failed. Registers the image-effect shaders it can run ("Hidden/ColorCorrection").
    GlRenderer();
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;

    SceneLight light;             // the sun, its shadows, the sky's ambient light and the fog
    bool presentToWindow = true;  // copy the picture to the window's framebuffer
    // At the low quality level the world is drawn at this share of the picture's width and
    // height and stretched over it; the UI keeps the full size. 1 draws it at full size.
    float lowRenderScale = 0.75f;
    // Drawn into the picture after the UI canvases, before it is shown or read back (the
    // debug overlay); the picture's framebuffer is bound and its viewport set.
    std::function<void()> drawOnTop;
    // Runs right after the game camera (Camera::Main) has drawn the scene's meshes, with its
    // view-projection, the framebuffer holding that picture and its depth, and the pixels of
    // it the camera drew (the pixel count).
    using AfterMeshes = std::function<void(const Camera&, const glm::mat4& viewProj,
                                           unsigned framebuffer, Rect viewport, GlMeshPass& meshes)>;
    AfterMeshes afterMainMeshes;

    void Render() override;
    void SceneUnloading(Scene&) override;
    // Uploads every mesh and picture the scene and its templates show, inactive ones too, so
    // that nothing is uploaded in the middle of play (done by the first Render of a scene).
    void WarmUp(Scene& scene);

    // The last picture: width * height RGBA pixels, the bottom row first.
    std::vector<uint8_t> ReadPixels(int& width, int& height);
    // The last picture of the render target `name` in the same form; empty when there is none.
    std::vector<uint8_t> ReadTargetPixels(const std::string& name, int& width, int& height);
    // Writes the last picture as PNG; false with the reason in `error`.
    bool WriteScreenshot(const std::string& path, std::string* error);

    // Draw calls of the last frame (shadow map, meshes, sprites, UI items, passes).
    int DrawCallsLastFrame() const;
    // Main-thread CPU microseconds of each pass (RenderPasses) in the last frame.
    using PassTimes = std::array<double, RenderPasses::Count>;
    const PassTimes& PassTimesLastFrame() const;
    // The quality level the last frame was drawn at (the setting, auto resolved).
    RenderQuality::Level Quality() const;
    // Draw calls over every frame drawn so far.
    struct DrawCallTotals {
        long frames = 0;
        long long calls = 0;
        int most = 0;  // of one frame
    };
    const DrawCallTotals& DrawCallsSoFar() const { return _totals; }

private:
    std::vector<uint8_t> ReadFramebuffer(unsigned fbo, int w, int h, int& width, int& height);

    struct Impl;
    std::unique_ptr<Impl> _impl;
    DrawCallTotals _totals;
    bool _warm = false;
};
