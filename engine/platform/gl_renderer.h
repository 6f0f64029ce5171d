// The OpenGL ES 3.0 renderer: the frame's render phase. Cameras draw in render order into
// their targets (named render textures first, which raw images can show), the screen cameras'
// image effects run, then the UI canvases; the picture is made in an offscreen framebuffer
// that screenshots read and that is copied to the window. Needs a current GL context.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/engine.h"
#include "engine/math/vec.h"
#include "engine/platform/gl_mesh_pass.h"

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
    // Drawn into the picture after the UI canvases, before it is shown or read back (the
    // debug overlay); the picture's framebuffer is bound and its viewport set.
    std::function<void()> drawOnTop;
    // Runs right after the game camera (Camera::Main) has drawn the scene's meshes, with its
    // view-projection and the framebuffer holding that picture and its depth (the pixel count).
    std::function<void(const Camera&, const glm::mat4& viewProj, unsigned framebuffer,
                       GlMeshPass& meshes)>
        afterMainMeshes;

    void Render() override;
    void SceneUnloading(Scene&) override;
    // Uploads every mesh and picture the scene and its templates show, inactive ones too, so
    // that nothing is uploaded in the middle of play (done by the first Render of a scene).
    void WarmUp(Scene& scene);

    // The last picture: width * height RGBA pixels, the bottom row first.
    std::vector<uint8_t> ReadPixels(int& width, int& height);
    // Writes the last picture as PNG; false with the reason in `error`.
    bool WriteScreenshot(const std::string& path, std::string* error);

    // Draw calls of the last frame (shadow map, meshes, sprites, UI items, passes).
    int DrawCallsLastFrame() const;
    // Draw calls over every frame drawn so far.
    struct DrawCallTotals {
        long frames = 0;
        long long calls = 0;
        int most = 0;  // of one frame
    };
    const DrawCallTotals& DrawCallsSoFar() const { return _totals; }

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
    DrawCallTotals _totals;
    bool _warm = false;
};
