// Drawing the frame with OpenGL ES 3.0, pass by pass (long: the passes share one state of the
// frame, its kept lists and the flat batching of sprites and UI, which would only be handed
// around if split): textures by path, render targets by name, cameras, world sprites, image
// effects and UI canvases. The meshes are GlMeshPass's, the program sources RendererShaders'.
#include "engine/platform/gl_renderer.h"

#include <stb_image_write.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <iterator>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "engine/io/asset_reader.h"
#include "engine/io/data_path.h"
#include "engine/log/log.h"
#include "engine/platform/font_atlas.h"
#include "engine/platform/gl_api.h"
#include "engine/platform/gl_backdrop.h"
#include "engine/platform/gl_mesh_pass.h"
#include "engine/platform/gl_program.h"
#include "engine/platform/gl_render_target.h"
#include "engine/platform/gl_renderer_shaders.h"
#include "engine/render/camera.h"
#include "engine/render/image_effect.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/screen.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/target_refresh.h"
#include "engine/render/texture.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace {

// One vertex as the GPU reads it: nine floats, 36 bytes, with colour at byte 12 and texture
// coordinates at byte 28. The attribute setup in the constructor depends on this order.
struct FlatPoint {
    float x, y, z, r, g, b, a, u, v;
};

// Finds the matrix by probing: the images of the origin and the three unit points, less the
// origin, are its columns. A node at x = 5 with scale 2 sends (1,0,0) to 7, so the first column is
// (2,0,0) and the last holds 5.
glm::mat4 ModelMatrix(const Transform& t) {
    Vec3 o = t.TransformPoint({0, 0, 0});
    Vec3 x = t.TransformPoint({1, 0, 0}) - o;
    Vec3 y = t.TransformPoint({0, 1, 0}) - o;
    Vec3 z = t.TransformPoint({0, 0, 1}) - o;
    return glm::mat4(glm::vec4(x.x, x.y, x.z, 0), glm::vec4(y.x, y.y, y.z, 0),
                     glm::vec4(z.x, z.y, z.z, 0), glm::vec4(o.x, o.y, o.z, 1));
}

// Main-thread CPU time, microseconds (the driver's own threads are not in it).
double ThreadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) * 1e-3;
}

// A layer outside 0 to 31 has no bit in the mask and is seen by every camera; testing that first
// also keeps the shift in range. Layer 5 is seen when the mask has bit value 32 set.
bool Sees(const Camera& cam, const SceneNode& node) {
    return node.layer < 0 || node.layer > 31 || ((cam.cullingMask >> node.layer) & 1) != 0;
}

}  // namespace

struct GlRenderer::Impl {
    Program flat, copy;
    std::map<std::string, Program> effects;
    std::unique_ptr<GlMeshPass> meshes;
    GLuint flatVao = 0, flatVbo = 0, flatIbo = 0, passVao = 0;
    GLuint white = 0, fontTexture = 0;
    GlRenderTarget main, scratch[2];
    GlRenderTarget scaled;  // the world at the low level, drawn smaller than the picture
    std::map<std::string, GlRenderTarget> targets;  // render textures by name
    struct CachedTexture {
        GLuint id = 0;
        int width = 1, height = 1;
    };
    std::unordered_map<std::string, CachedTexture> textures;  // by asset path
    std::unordered_set<std::string> warned;
    FontAtlas font;
    int drawCalls = 0;
    UIMesh uiMesh;
    std::vector<FlatPoint> flatVertices;
    using EffectList = std::vector<std::pair<Program*, std::shared_ptr<Material>>>;
    EffectList cameraEffects;  // the camera's image effects this frame

    // ---- the frame ----
    // What a frame works with, kept between frames so that a warm frame allocates nothing.
    Scene* scene = nullptr;
    int width = 0, height = 0;
    double now = 0;  // unscaled seconds
    std::string rendererName;
    RenderQuality::Level level = RenderQuality::Level::Auto;
    GlRenderer::PassTimes passUs{};
    double lapAt = 0;
    // Components found in the scene, listed again when its structure changes.
    struct SceneLists {
        uint64_t scene = 0, version = 0;
        std::vector<Camera*> cameras;
        std::vector<SpriteRenderer*> sprites;
    } lists;
    std::vector<Camera*> ordered;    // this frame's enabled cameras, in render order
    Camera* shadowed = nullptr;      // the game's camera: its view gets the light's shadows
    bool stillShadowsDrawn = false;  // this frame
    GlRenderer::AfterMeshes* afterMainMeshes = nullptr;  // the renderer's hook, set each frame
    const std::vector<UIDrawItem>* ui = nullptr;
    struct SpriteItem {
        SpriteRenderer* sprite;
        float distance;
        uint32_t place;  // in the scene's order
    };
    std::vector<SpriteItem> spriteItems;
    std::map<std::string, TargetRefresh, std::less<>> refresh;  // by render target name
    std::map<std::string, GlBackdrop, std::less<>> backdrops;   // by render target name

    // Main-thread CPU time since the last lap goes to `pass`.
    void Lap(int pass) {
        double t = ThreadCpuUs();
        passUs[size_t(pass)] += t - lapAt;
        lapAt = t;
    }

    void SetLevel(RenderQuality::Level wanted) {
        if (wanted == level) return;
        level = wanted;
        meshes->SetCheap(level == RenderQuality::Level::Low);
        for (auto& [name, when] : refresh) Pace(when);
        RenderQuality::SetChosen(level);
        Log::Info(std::string("renderer: quality ") + RenderQuality::Name(level));
    }

    // The map's picture: when it changes, at most ten times a second at the low level and
    // thirty at the high one; unchanged, twice and four times a second.
    void Pace(TargetRefresh& when) const {
        bool low = level == RenderQuality::Level::Low;
        when.leastInterval = low ? 0.1 : 1.0 / 30;
        when.idleInterval = low ? 0.5 : 0.25;
    }

    void ListScene() {
        if (scene->Serial() == lists.scene && scene->StructureVersion() == lists.version) return;
        scene->FindComponents(lists.cameras);
        scene->FindComponents(lists.sprites);
        lists.scene = scene->Serial();
        lists.version = scene->StructureVersion();
    }

    // Render targets first, then by depth, else in the scene's order (a stable insertion
    // sort: a scene has few cameras). The shadowed one is the first enabled "MainCamera".
    void OrderCameras() {
        ordered.clear();
        shadowed = nullptr;
        for (Camera* c : lists.cameras) {
            if (!c->Enabled()) continue;
            ordered.push_back(c);
            if (!shadowed && c->Node().tag == "MainCamera" && c->IsActiveAndEnabled()) shadowed = c;
        }
        auto before = [](const Camera* a, const Camera* b) {
            bool ta = !a->targetTexture.empty(), tb = !b->targetTexture.empty();
            if (ta != tb) return ta;
            return a->depth < b->depth;
        };
        for (size_t i = 1; i < ordered.size(); ++i)
            for (size_t j = i; j > 0 && before(ordered[j], ordered[j - 1]); --j)
                std::swap(ordered[j], ordered[j - 1]);
    }

    void BeginFrame(Engine& engine, const SceneLight&) {
        lapAt = ThreadCpuUs();
        passUs.fill(0);
        flatVertexCursor = flatIndexCursor = 0;
        drawCalls = 0;
        scene = &engine.GetScene();
        now = engine.Clock().UnscaledTime();
        SetLevel(RenderQuality::Resolve(RenderQuality::Wanted(), rendererName));
        width = Screen::Width();
        height = Screen::Height();
        main.Resize(width, height);
        gl::BindFramebuffer(GL_FRAMEBUFFER, main.fbo);
        gl::Disable(GL_SCISSOR_TEST);
        gl::Viewport(0, 0, width, height);
        gl::ClearColor(0, 0, 0, 1);
        gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl::Disable(GL_CULL_FACE);
        gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // The UI's layout runs once; world-space canvases draw with the camera that sees them.
        ui = &DrawItems(*scene);
        Lap(RenderPasses::Ui);
        meshes->Collect(*scene);
        ListScene();
        OrderCameras();
        Lap(RenderPasses::Scene);
    }

    void ShadowPass(const SceneLight& light) {
        stillShadowsDrawn = false;
        if (shadowed)
            drawCalls += meshes->DrawShadows(
                *shadowed, light,
                level == RenderQuality::Level::Low ? light.lowShadowMapSize : light.shadowMapSize);
        stillShadowsDrawn = shadowed && meshes->StillShadowsDrawn();
        Lap(RenderPasses::Shadow);
    }

    // What a render-target camera sees, to about a pixel of its target.
    uint64_t Signature(const Camera& cam, const glm::mat4& viewProj) {
        float cell = cam.orthographic
                         ? 2 * cam.orthographicSize / float(std::max(cam.targetHeight, 1))
                         : 0.05f;
        SignatureMix mix;
        mix.Add(meshes->ViewSignature(cam, viewProj, cell));
        const Transform& t = cam.GetTransform();
        Vec3 p = t.Position(), f = t.Forward(), u = t.Up();
        for (float v : {p.x / cell, p.y / cell, p.z / cell}) mix.AddRounded(v);
        for (float v : {f.x, f.y, f.z, u.x, u.y, u.z}) mix.AddRounded(v * 1024);
        mix.AddRounded(cam.orthographicSize * 256);
        mix.AddRounded(cam.fieldOfView * 16);
        std::hash<std::string> text;
        for (SpriteRenderer* s : lists.sprites) {
            if (!s->Enabled() || s->sprite.empty() || !Sees(cam, s->Node())) continue;
            const Transform& st = s->GetTransform();
            Vec3 q = st.Position(), r = st.Right() * st.LossyScale().x;
            mix.Add(text(s->sprite));
            for (float v : {q.x / cell, q.y / cell, q.z / cell}) mix.AddRounded(v);
            for (float v : {r.x, r.y, r.z}) mix.AddRounded(v * 16);
            for (float v : {s->color.r, s->color.g, s->color.b, s->color.a}) mix.AddRounded(v * 64);
            mix.Add(uint64_t(s->sortingOrder) * 4 + (s->flipX ? 2 : 0) + (s->flipY ? 1 : 0));
        }
        return mix.value;
    }

    // Cameras that draw into render targets (the map): only when their picture is due. A frame
    // that drew the still shadow map anew leaves them to the next one: a map drawn a frame late
    // does not show, a frame with both redrawn would stand out among its neighbours.
    void TargetPass(const SceneLight& light) {
        for (Camera* cam : ordered) {
            if (cam->targetTexture.empty()) break;  // they come first
            GlRenderTarget& target = targets[cam->targetTexture];
            int w = std::max(cam->targetWidth, 1), h = std::max(cam->targetHeight, 1);
            bool fresh = !target.fbo || target.width != w || target.height != h;
            target.Resize(w, h);
            auto when = refresh.find(cam->targetTexture);
            if (when == refresh.end()) {
                when = refresh.emplace(cam->targetTexture, TargetRefresh{}).first;
                Pace(when->second);
            }
            if (fresh) when->second.Forget();
            if (stillShadowsDrawn && !fresh) continue;
            glm::mat4 viewProj = cam->ProjectionMatrix() * cam->ViewMatrix();
            if (!when->second.Due(Signature(*cam, viewProj), now)) continue;
            if (GlBackdrop::Suits(*cam))
                DrawOverBackdrop(*cam, target, light);
            else
                DrawCamera(*cam, target, viewProj, light, RenderPasses::Map, false);
        }
        Lap(RenderPasses::Map);
    }

    // A map's picture: its kept backdrop of what is still (drawn anew when it no longer serves
    // or what it shows changed), then what moves over it. The city under the map is most of
    // the map's cost, and it changes only when the map slides past the backdrop's margin.
    void DrawOverBackdrop(Camera& cam, GlRenderTarget& target, const SceneLight& light) {
        GlBackdrop& b = backdrops[cam.targetTexture];
        bool fresh = b.Place(cam);
        uint64_t still =
            meshes->ViewSignature(cam, b.BackdropViewProj(), b.Pixel(), MeshPart::Still);
        if (fresh || still != b.signature) {
            b.signature = still;
            gl::BindFramebuffer(GL_FRAMEBUFFER, b.target.fbo);
            gl::Disable(GL_SCISSOR_TEST);
            gl::Viewport(0, 0, b.target.width, b.target.height);
            gl::DepthMask(GL_TRUE);
            const Color& c = cam.backgroundColor;
            gl::ClearColor(c.r, c.g, c.b, 1);
            gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            gl::Enable(GL_DEPTH_TEST);
            gl::Disable(GL_BLEND);
            drawCalls += meshes->Draw(cam, b.BackdropViewProj(), light, false, MeshPart::Still);
            gl::Disable(GL_DEPTH_TEST);
        }
        DrawCamera(cam, target, b.ViewProj(), light, RenderPasses::Map, false, 1, &b);
    }

    // Cameras that draw into the picture, each with its image effects (not at the low level).
    // At the low level the world is drawn at `lowScale` of the picture's size and stretched
    // over it (the UI is drawn after, at full size): most of a software renderer's time goes
    // into shading pixels. The stretch takes the nearest pixel: a filtered one cost a software
    // renderer about 8 ms of CPU a frame, and the world's flat colours show no difference.
    void ScreenPass(const SceneLight& light, float lowScale) {
        bool low = level == RenderQuality::Level::Low && lowScale > 0 && lowScale < 1;
        GlRenderTarget* into = &main;
        float scale = 1;
        if (low) {
            scale = lowScale;
            scaled.Resize(std::max(1, int(std::lround(width * scale))),
                          std::max(1, int(std::lround(height * scale))));
            gl::BindFramebuffer(GL_FRAMEBUFFER, scaled.fbo);
            gl::Disable(GL_SCISSOR_TEST);
            gl::Viewport(0, 0, scaled.width, scaled.height);
            gl::ClearColor(0, 0, 0, 1);
            gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            into = &scaled;
        }
        for (Camera* cam : ordered) {
            if (!cam->targetTexture.empty()) continue;
            glm::mat4 viewProj = cam->ProjectionMatrix() * cam->ViewMatrix();
            DrawCamera(*cam, *into, viewProj, light, RenderPasses::Scene, !low, scale);
        }
        if (low) {
            gl::BindFramebuffer(GL_READ_FRAMEBUFFER, scaled.fbo);
            gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, main.fbo);
            gl::BlitFramebuffer(0, 0, scaled.width, scaled.height, 0, 0, width, height,
                                GL_COLOR_BUFFER_BIT, GL_NEAREST);
            gl::BindFramebuffer(GL_FRAMEBUFFER, main.fbo);
        }
        Lap(RenderPasses::Scene);
    }

    // Screen overlays: canvas units are pixels after the canvas's own scale.
    void UiPass(const std::function<void()>& drawOnTop) {
        gl::BindFramebuffer(GL_FRAMEBUFFER, main.fbo);
        gl::Viewport(0, 0, width, height);
        gl::Disable(GL_DEPTH_TEST);
        gl::Enable(GL_BLEND);
        glm::mat4 pixels = glm::ortho(0.0f, float(width), 0.0f, float(height), -1000.0f, 1000.0f);
        DrawUIItems(*ui, pixels, [](const UIDrawItem& item) {
            return !item.rootCanvas || item.rootCanvas->renderMode != RenderMode::WorldSpace;
        });
        gl::Disable(GL_BLEND);
        if (drawOnTop) drawOnTop();
        Lap(RenderPasses::Ui);
    }

    // One camera's meshes, sprites and world-space canvases into `target`, then its image
    // effects when `withEffects`; the time goes to `pass`, the effects' to the post pass.
    // `scale`: the target is that share of the size the camera's rectangle is measured in.
    // With a `backdrop`, the picture starts as its copy and only what moves is drawn on it.
    void DrawCamera(Camera& cam, GlRenderTarget& target, const glm::mat4& viewProj,
                    const SceneLight& light, int pass, bool withEffects, float scale = 1,
                    const GlBackdrop* backdrop = nullptr) {
        cameraEffects.clear();
        if (withEffects) Effects(cam, cameraEffects);
        GlRenderTarget* drawTo = &target;
        if (!cameraEffects.empty()) {
            scratch[0].Resize(width, height);
            drawTo = &scratch[0];
        }
        Rect px = cam.PixelRect();
        px = {px.x * scale, px.y * scale, px.width * scale, px.height * scale};
        auto x = GLint(std::lround(px.x)), y = GLint(std::lround(px.y));
        auto w = GLsizei(std::lround(px.width)), h = GLsizei(std::lround(px.height));
        if (w <= 0 || h <= 0) return;
        gl::BindFramebuffer(GL_FRAMEBUFFER, drawTo->fbo);
        gl::Viewport(x, y, w, h);
        gl::Scissor(x, y, w, h);
        gl::Enable(GL_SCISSOR_TEST);
        gl::DepthMask(GL_TRUE);
        if (backdrop) {
            gl::Disable(GL_SCISSOR_TEST);
            gl::BindFramebuffer(GL_READ_FRAMEBUFFER, backdrop->target.fbo);
            gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, drawTo->fbo);
            int bx = backdrop->CopyX(), by = backdrop->CopyY();
            gl::BlitFramebuffer(bx, by, bx + w, by + h, x, y, x + w, y + h,
                                GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
            gl::BindFramebuffer(GL_FRAMEBUFFER, drawTo->fbo);
            gl::Enable(GL_SCISSOR_TEST);
        } else if (cam.clearFlags == CameraClearFlags::SolidColor) {
            const Color& b = cam.backgroundColor;
            gl::ClearColor(b.r, b.g, b.b, 1);
            gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else if (cam.clearFlags == CameraClearFlags::Depth || !cameraEffects.empty()) {
            gl::Clear(GL_DEPTH_BUFFER_BIT);
        }

        gl::Enable(GL_DEPTH_TEST);
        gl::Disable(GL_BLEND);
        drawCalls += meshes->Draw(cam, viewProj, light, &cam == shadowed,
                                  backdrop ? MeshPart::Moving : MeshPart::All);
        if (afterMainMeshes && *afterMainMeshes && &cam == shadowed)
            (*afterMainMeshes)(cam, viewProj, drawTo->fbo, px, *meshes);
        gl::Enable(GL_BLEND);
        gl::DepthMask(GL_FALSE);
        DrawSprites(cam, viewProj);
        const Camera* self = &cam;
        // Canvases over the scenery draw last, with no depth test: nothing hides them.
        for (bool over : {false, true}) {
            if (over) gl::Disable(GL_DEPTH_TEST);
            DrawUIItems(*ui, viewProj, [self, over](const UIDrawItem& item) {
                return item.rootCanvas && item.rootCanvas->renderMode == RenderMode::WorldSpace &&
                       item.rootCanvas->EventCamera() == self &&
                       item.rootCanvas->overScenery == over && Sees(*self, item.rootCanvas->Node());
            });
        }
        gl::DepthMask(GL_TRUE);
        gl::Disable(GL_DEPTH_TEST);
        Lap(pass);

        // Image effects: each pass reads the last image; the last one writes the target.
        if (!cameraEffects.empty()) {
            gl::Disable(GL_BLEND);
            Vec2 uvMin{px.x / float(width), px.y / float(height)};
            Vec2 uvSize{px.width / float(width), px.height / float(height)};
            int from = 0;
            for (size_t i = 0; i < cameraEffects.size(); ++i) {
                bool last = i + 1 == cameraEffects.size();
                GlRenderTarget* out = last ? &target : &scratch[1 - from];
                if (!last) out->Resize(width, height);
                gl::BindFramebuffer(GL_FRAMEBUFFER, out->fbo);
                gl::Viewport(x, y, w, h);
                Pass(*cameraEffects[i].first, cameraEffects[i].second.get(), scratch[from].color,
                     uvMin, uvSize);
                from = 1 - from;
            }
            gl::Enable(GL_BLEND);
            Lap(RenderPasses::Post);
        }
        gl::Disable(GL_SCISSOR_TEST);
    }

    void WarnOnce(const std::string& key, const std::string& message) {
        if (warned.insert(key).second) Log::Warning(message);
    }

    CachedTexture Texture(const std::string& name) {
        if (name.empty()) return {white, 1, 1};
        if (auto t = targets.find(name); t != targets.end())
            return {t->second.color, t->second.width, t->second.height};
        if (auto it = textures.find(name); it != textures.end()) return it->second;
        CachedTexture c{white, 1, 1};
        std::filesystem::path path(name);
        std::string data;
        Assets::Read(DataPath::Of(path), Assets::PictureCap, data);
        std::vector<uint8_t> bytes(data.begin(), data.end());
        std::string error;
        auto decoded = bytes.empty() ? nullptr : ::Texture::Decode(bytes, name, &error);
        if (!decoded) {
            // A render target that has not drawn yet is not a missing file: look again later.
            WarnOnce(
                "texture:" + name,
                bytes.empty() ? "renderer: " + name + ": no such picture or render target" : error);
            if (bytes.empty()) return c;
        } else {
            gl::GenTextures(1, &c.id);
            gl::BindTexture(GL_TEXTURE_2D, c.id);
            gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
            gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, decoded->width, decoded->height, 0, GL_RGBA,
                           GL_UNSIGNED_BYTE, decoded->pixels.data());
            gl::GenerateMipmap(GL_TEXTURE_2D);
            gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            c.width = decoded->width;
            c.height = decoded->height;
        }
        textures.emplace(name, c);
        return c;
    }

    void UploadFont() {
        // The whole atlas is sent again whenever it is dirty. Text gathered earlier but not yet
        // flushed will sample this newer image, so glyphs already placed must keep their position
        // in the atlas.
        if (!font.dirty) return;
        gl::BindTexture(GL_TEXTURE_2D, fontTexture);
        // One byte per texel means a row need not be a multiple of four bytes; alignment 1 tells
        // GL that rows follow each other without padding.
        gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::Size, FontAtlas::Size, 0, GL_RED,
                       GL_UNSIGNED_BYTE, font.Pixels().data());
        gl::GenerateMipmap(GL_TEXTURE_2D);
        font.dirty = false;
    }

    // ---- drawing ----

    // Flat items (sprites, UI graphics) are gathered into one batch while they share a
    // texture and a view; each batch is one draw call. Their order is kept, so blending
    // stacks as it would item by item.
    struct FlatBatch {
        // These three values are the batch key: a change in one of them forces a flush in
        // DrawUIMesh.
        GLuint texture = 0;
        bool coverage = false;
        glm::mat4 viewProj{1.0f};
    } batch;
    std::vector<uint32_t> flatIndices;
    size_t flatVertexCapacity = 0, flatIndexCapacity = 0;  // of the GL buffers
    size_t flatVertexCursor = 0, flatIndexCursor = 0;      // written this frame

    void FlushFlat() {
        if (flatIndices.empty()) return;
        gl::UseProgram(flat.id);
        gl::UniformMatrix4fv(flat.U("uMvp"), 1, GL_FALSE, glm::value_ptr(batch.viewProj));
        gl::Uniform1i(flat.U("uTexture"), 0);
        gl::Uniform1f(flat.U("uAlpha"), 1);
        gl::Uniform1i(flat.U("uCoverage"), batch.coverage ? 1 : 0);
        gl::ActiveTexture(GL_TEXTURE0);
        gl::BindTexture(GL_TEXTURE_2D, batch.texture);
        gl::BindVertexArray(flatVao);
        // Like the meshes' instances, each batch goes after the frame's earlier ones in
        // buffers sized once (grown, doubling, when a frame needs more).
        gl::BindBuffer(GL_ARRAY_BUFFER, flatVbo);
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, flatIbo);
        if (flatVertexCursor + flatVertices.size() > flatVertexCapacity ||
            flatIndexCursor + flatIndices.size() > flatIndexCapacity) {
            flatVertexCapacity =
                std::max({flatVertexCapacity * 2, flatVertices.size(), size_t(4096)});
            flatIndexCapacity = std::max({flatIndexCapacity * 2, flatIndices.size(), size_t(6144)});
            flatVertexCursor = flatIndexCursor = 0;
            gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(flatVertexCapacity * sizeof(FlatPoint)),
                           nullptr, GL_DYNAMIC_DRAW);
            gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(flatIndexCapacity * 4), nullptr,
                           GL_DYNAMIC_DRAW);
        }
        for (uint32_t& i : flatIndices) i += uint32_t(flatVertexCursor);
        gl::BufferSubData(GL_ARRAY_BUFFER, GLintptr(flatVertexCursor * sizeof(FlatPoint)),
                          GLsizeiptr(flatVertices.size() * sizeof(FlatPoint)), flatVertices.data());
        gl::BufferSubData(GL_ELEMENT_ARRAY_BUFFER, GLintptr(flatIndexCursor * 4),
                          GLsizeiptr(flatIndices.size() * 4), flatIndices.data());
        gl::DrawElements(GL_TRIANGLES, GLsizei(flatIndices.size()), GL_UNSIGNED_INT,
                         reinterpret_cast<void*>(flatIndexCursor * 4));
        flatVertexCursor += flatVertices.size();
        flatIndexCursor += flatIndices.size();
        ++drawCalls;
        flatVertices.clear();
        flatIndices.clear();
    }

    // Adds `uiMesh` (filled by the caller), placed by `model`, to the batch.
    void DrawUIMesh(const glm::mat4& viewProj, const glm::mat4& model, GLuint texture,
                    bool coverage, float alpha) {
        if (uiMesh.indices.empty()) return;
        // The old batch must go out before the key is replaced, or its vertices would be drawn
        // with the new item's texture and view.
        if (texture != batch.texture || coverage != batch.coverage || viewProj != batch.viewProj) {
            FlushFlat();
            batch = {texture, coverage, viewProj};
        }
        // Mesh indices count from zero, so they are shifted past the vertices already gathered:
        // with 4 in the batch, a quad's indices 0 to 3 become 4 to 7.
        auto base = uint32_t(flatVertices.size());
        for (const UIVertex& v : uiMesh.vertices) {
            // Placing vertices on the CPU leaves no per-item matrix for the shader, so items with
            // different transforms can be batched together.
            glm::vec4 p = model * glm::vec4(v.position.x, v.position.y, v.position.z, 1);
            flatVertices.push_back({p.x, p.y, p.z, v.color.r, v.color.g, v.color.b,
                                    v.color.a * alpha, v.uv.x, v.uv.y});
        }
        for (uint32_t i : uiMesh.indices) flatIndices.push_back(base + i);
    }

    void DrawSprites(const Camera& cam, const glm::mat4& viewProj) {
        auto& items = spriteItems;
        items.clear();
        Vec3 eye = cam.GetTransform().Position();
        uint32_t place = 0;
        for (SpriteRenderer* s : lists.sprites) {
            ++place;
            if (!s->Enabled() || s->sprite.empty() || !Sees(cam, s->Node())) continue;
            items.push_back({s, (s->GetTransform().Position() - eye).Length(), place});
        }
        // Lower sorting orders first; among equals the farthest first, so blending stacks;
        // then the scene's order.
        std::sort(items.begin(), items.end(), [](const SpriteItem& a, const SpriteItem& b) {
            if (a.sprite->sortingOrder != b.sprite->sortingOrder)
                return a.sprite->sortingOrder < b.sprite->sortingOrder;
            if (a.distance != b.distance) return a.distance > b.distance;
            return a.place < b.place;
        });
        for (const SpriteItem& item : items) {
            SpriteRenderer& s = *item.sprite;
            CachedTexture tex = Texture(s.sprite);
            float ppu = s.pixelsPerUnit > 0 ? s.pixelsPerUnit : 100;
            float w = float(tex.width) / ppu, h = float(tex.height) / ppu;
            float u0 = s.flipX ? 1.0f : 0.0f, v0 = s.flipY ? 1.0f : 0.0f;
            uiMesh.Clear();
            uiMesh.AddQuad({-w / 2, -h / 2, w, h}, s.color, {u0, v0, 1 - 2 * u0, 1 - 2 * v0});
            DrawUIMesh(viewProj, ModelMatrix(s.GetTransform()), tex.id, false, 1);
        }
        FlushFlat();
    }

    // The graphic's mesh (text from the atlas), modifiers applied; false if nothing to draw.
    bool FillGraphic(Graphic& g, GLuint& texture, bool& coverage) {
        coverage = false;
        texture = white;
        if (auto* text = dynamic_cast<Text*>(&g)) {
            // Layout comes first because the modifiers change the mesh it fills; the upload
            // follows so that any atlas change made by the layout reaches the GPU before the text
            // is drawn.
            font.LayoutText(*text, uiMesh);
            for (auto& c : g.Node().Components())
                if (auto* m = dynamic_cast<IMeshModifier*>(c.get());
                    m && c->Alive() && c->Enabled())
                    m->ModifyMesh(uiMesh);
            UploadFont();
            texture = fontTexture;
            coverage = true;
        } else {
            g.BuildMesh(uiMesh);
            // An image without a sprite resolves to white, leaving just its vertex colours.
            if (auto* image = dynamic_cast<Image*>(&g)) texture = Texture(image->sprite).id;
            if (auto* raw = dynamic_cast<RawImage*>(&g)) texture = Texture(raw->texture).id;
        }
        return !uiMesh.indices.empty();
    }

    // Draws the items that `accept` picks.
    template <class Accept>
    void DrawUIItems(const std::vector<UIDrawItem>& items, const glm::mat4& viewProj,
                     Accept accept) {
        for (const UIDrawItem& item : items) {
            if (!accept(item)) continue;
            Graphic& g = *item.graphic;
            float alpha = g.RendererAlpha() * CanvasGroup::GroupAlpha(g.Node());
            if (alpha <= 0) continue;
            GLuint texture;
            bool coverage;
            if (!FillGraphic(g, texture, coverage)) continue;
            DrawUIMesh(viewProj, ModelMatrix(g.GetTransform()), texture, coverage, alpha);
        }
        FlushFlat();
    }

    // The camera's enabled image effects that this renderer has a program for, in the
    // order of the camera's components.
    void Effects(Camera& cam, EffectList& out) {
        out.clear();
        for (auto& c : cam.Node().Components()) {
            auto* effect = dynamic_cast<IImageEffect*>(c.get());
            if (!effect || !c->Alive() || !c->Enabled()) continue;
            std::shared_ptr<Material> m = effect->OnRenderImage();
            if (!m) continue;
            auto p = effects.find(m->shader);
            if (p == effects.end()) {
                WarnOnce("effect:" + m->shader,
                         "renderer: no image-effect program for the shader " + m->shader);
                continue;
            }
            out.emplace_back(&p->second, std::move(m));
        }
    }

    // Draws `source` through one effect program into the bound framebuffer and viewport. The
    // source must not be the bound framebuffer's own colour texture, since GL leaves reading and
    // writing the same image undefined.
    void Pass(Program& p, const Material* m, GLuint source, Vec2 uvMin, Vec2 uvSize) {
        gl::UseProgram(p.id);
        gl::Uniform1i(p.U("uTexture"), 0);
        gl::Uniform4f(p.U("uUvRect"), uvMin.x, uvMin.y, uvSize.x, uvSize.y);
        if (m)
            if (auto info = m->ShaderInfo())
                for (const ShaderProperty& prop : info->properties)
                    gl::Uniform1f(p.U(prop.name), m->GetFloat(prop.name));
        gl::ActiveTexture(GL_TEXTURE0);
        gl::BindTexture(GL_TEXTURE_2D, source);
        gl::BindVertexArray(passVao);
        // The vertex shader derives the corners from the vertex number: 0, 1 and 2 land at
        // (-1,-1), (3,-1) and (-1,3). The part outside the viewport is clipped, and the visible
        // part spans exactly uvMin to uvMin + uvSize.
        gl::DrawArrays(GL_TRIANGLES, 0, 3);
        ++drawCalls;
    }
};

GlRenderer::GlRenderer() : _impl(std::make_unique<Impl>()) {
    std::string error;
    if (!gl::Load(&error)) throw std::runtime_error(error);
    Impl& r = *_impl;
    r.flat = Link(RendererShaders::FlatVertexSource, RendererShaders::FlatFragment, "UI");
    r.copy = Link(RendererShaders::PassVertex, RendererShaders::CopyFragment, "Hidden/Copy");
    for (const RendererShaders::Effect& e : RendererShaders::Effects()) {
        r.effects.emplace(e.name, Link(RendererShaders::PassVertex, e.fragment, e.name));
        Shader::Register({e.name, e.properties, true});
    }

    r.meshes =
        std::make_unique<GlMeshPass>([&r](const std::string& name) { return r.Texture(name).id; });

    gl::GenVertexArrays(1, &r.flatVao);
    gl::BindVertexArray(r.flatVao);
    gl::GenBuffers(1, &r.flatVbo);
    gl::GenBuffers(1, &r.flatIbo);
    gl::BindBuffer(GL_ARRAY_BUFFER, r.flatVbo);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, r.flatIbo);
    auto stride = GLsizei(sizeof(FlatPoint));
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(offsetof(FlatPoint, r)));
    gl::EnableVertexAttribArray(2);
    gl::VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(offsetof(FlatPoint, u)));
    gl::GenVertexArrays(1, &r.passVao);
    gl::BindVertexArray(0);

    const uint8_t whitePixel[4] = {255, 255, 255, 255};
    gl::GenTextures(1, &r.white);
    gl::BindTexture(GL_TEXTURE_2D, r.white);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, whitePixel);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    gl::GenTextures(1, &r.fontTexture);
    gl::BindTexture(GL_TEXTURE_2D, r.fontTexture);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    for (const std::string& f : FontAtlas::SystemFonts()) r.font.AddFont(f);
    if (!r.font.HasFonts()) Log::Warning("renderer: no font found; text is not drawn");

    r.rendererName = reinterpret_cast<const char*>(gl::GetString(GL_RENDERER));
    Log::Info("renderer: " + r.rendererName + ", " +
              reinterpret_cast<const char*>(gl::GetString(GL_VERSION)));
}

GlRenderer::~GlRenderer() {
    Impl& r = *_impl;
    r.main.Release();
    r.scaled.Release();
    for (auto& s : r.scratch) s.Release();
    for (auto& [name, t] : r.targets) t.Release();
    for (auto& [name, t] : r.textures)
        if (t.id != r.white) gl::DeleteTextures(1, &t.id);
    gl::DeleteTextures(1, &r.white);
    gl::DeleteTextures(1, &r.fontTexture);
    r.meshes.reset();
    gl::DeleteBuffers(1, &r.flatVbo);
    gl::DeleteBuffers(1, &r.flatIbo);
    gl::DeleteVertexArrays(1, &r.flatVao);
    gl::DeleteVertexArrays(1, &r.passVao);
    gl::DeleteProgram(r.flat.id);
    gl::DeleteProgram(r.copy.id);
    for (auto& [name, p] : r.effects) gl::DeleteProgram(p.id);
}

void GlRenderer::SceneUnloading(Scene&) {
    // Render targets belong to the scene's cameras; pictures stay cached by path.
    for (auto& [name, t] : _impl->targets) t.Release();
    _impl->targets.clear();
    _impl->refresh.clear();
    _impl->backdrops.clear();
    _impl->lists = {};
    _impl->ordered.clear();
    _impl->shadowed = nullptr;
    _impl->meshes->ForgetRenderers();
    _warm = false;
}

void GlRenderer::WarmUp(Scene& scene) {
    Impl& r = *_impl;
    auto warm = [&r](const SceneNode& root) {
        for (MeshRenderer* mr : root.GetComponentsInChildren<MeshRenderer>(true)) {
            r.meshes->Upload(*mr);
            r.Texture(mr->material.mainTexture);
        }
        for (Image* image : root.GetComponentsInChildren<Image>(true)) r.Texture(image->sprite);
        for (SpriteRenderer* s : root.GetComponentsInChildren<SpriteRenderer>(true))
            r.Texture(s->sprite);
    };
    warm(scene.Root());
    for (const auto& [name, t] : scene.Templates()) warm(t->Root());
    _warm = true;
}

int GlRenderer::DrawCallsLastFrame() const {
    return _impl->drawCalls;
}

void GlRenderer::Render() {
    Engine* engine = Engine::Current();
    if (!engine) return;
    Impl& r = *_impl;
    if (!_warm) WarmUp(engine->GetScene());
    r.afterMainMeshes = &afterMainMeshes;
    r.BeginFrame(*engine, light);
    r.ShadowPass(light);
    r.TargetPass(light);
    r.ScreenPass(light, lowRenderScale);
    r.UiPass(drawOnTop);

    ++_totals.frames;
    _totals.calls += r.drawCalls;
    _totals.most = std::max(_totals.most, r.drawCalls);

    if (presentToWindow) {
        gl::BindFramebuffer(GL_READ_FRAMEBUFFER, r.main.fbo);
        gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        gl::BlitFramebuffer(0, 0, r.width, r.height, 0, 0, r.width, r.height, GL_COLOR_BUFFER_BIT,
                            GL_NEAREST);
        gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    r.Lap(RenderPasses::Ui);
}

const GlRenderer::PassTimes& GlRenderer::PassTimesLastFrame() const {
    return _impl->passUs;
}

RenderQuality::Level GlRenderer::Quality() const {
    return _impl->level;
}

std::vector<uint8_t> GlRenderer::ReadPixels(int& width, int& height) {
    return ReadFramebuffer(_impl->main.fbo, _impl->main.width, _impl->main.height, width, height);
}

std::vector<uint8_t> GlRenderer::ReadTargetPixels(const std::string& name, int& width,
                                                  int& height) {
    auto t = _impl->targets.find(name);
    if (t == _impl->targets.end()) {
        width = height = 0;
        return {};
    }
    return ReadFramebuffer(t->second.fbo, t->second.width, t->second.height, width, height);
}

std::vector<uint8_t> GlRenderer::ReadFramebuffer(unsigned fbo, int w, int h, int& width,
                                                 int& height) {
    width = w;
    height = h;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    if (!fbo) return pixels;
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    return pixels;
}

bool GlRenderer::WriteScreenshot(const std::string& path, std::string* error) {
    int w = 0, h = 0;
    std::vector<uint8_t> pixels = ReadPixels(w, h);
    if (w <= 0 || h <= 0) {
        if (error) *error = "screenshot: nothing has been drawn yet";
        return false;
    }
    // PNG rows run from the top; ours from the bottom.
    size_t row = size_t(w) * 4;
    std::vector<uint8_t> flipped(pixels.size());
    // Copies rows in reverse: at a height of 3, output row 0 comes from row 2, row 1 from row 1
    // and row 2 from row 0.
    for (int y = 0; y < h; ++y)
        std::copy_n(&pixels[size_t(h - 1 - y) * row], row, &flipped[size_t(y) * row]);
    for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;  // the screen is opaque
    if (!stbi_write_png(path.c_str(), w, h, 4, flipped.data(), int(row))) {
        if (error) *error = "screenshot: " + path + ": cannot write the PNG file";
        return false;
    }
    return true;
}
