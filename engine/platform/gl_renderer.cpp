// Drawing the scene with OpenGL ES 3.0: shaders, primitive meshes, textures by path, render
// targets by name, cameras, world sprites, image effects and UI canvases.
#include "engine/platform/gl_renderer.h"

#include <stb_image_write.h>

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
#include "engine/platform/gl_mesh_pass.h"
#include "engine/platform/gl_program.h"
#include "engine/render/camera.h"
#include "engine/render/image_effect.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/screen.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace {

// ---- shaders ----

// Sprites and UI: vertex colours times the texture; the font atlas keeps coverage in red.
const char* FlatVertexSource = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform mat4 uMvp;
out vec4 vColor;
out vec2 vUv;
void main() {
    gl_Position = uMvp * vec4(aPosition, 1.0);
    vColor = aColor;
    vUv = aUv;
}
)";

const char* FlatFragment = R"(#version 300 es
precision mediump float;
in vec4 vColor;
in vec2 vUv;
uniform sampler2D uTexture;
uniform float uAlpha;
uniform int uCoverage;
out vec4 outColor;
void main() {
    vec4 t = texture(uTexture, vUv);
    if (uCoverage == 1) t = vec4(1.0, 1.0, 1.0, t.r);
    outColor = vColor * t * vec4(1.0, 1.0, 1.0, uAlpha);
}
)";

// Full-screen passes: one triangle covering the viewport, no vertex buffer.
const char* PassVertex = R"(#version 300 es
uniform vec4 uUvRect;
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = uUvRect.xy + p * uUvRect.zw;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* CopyFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uTexture;
out vec4 outColor;
void main() { outColor = texture(uTexture, vUv); }
)";

const char* ColorCorrectionFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uTexture;
uniform float _Brightness;
uniform float _Saturation;
uniform float _Contrast;
out vec4 outColor;
void main() {
    vec4 t = texture(uTexture, vUv);
    vec3 c = t.rgb * _Brightness;
    float luma = dot(c, vec3(0.2126, 0.7152, 0.0722));
    c = mix(vec3(luma), c, _Saturation);
    c = mix(vec3(0.5), c, _Contrast);
    outColor = vec4(c, t.a);
}
)";

struct EffectSource {
    const char* name;
    const char* fragment;
    std::vector<ShaderProperty> properties;
};

const std::vector<EffectSource>& EffectSources() {
    static const std::vector<EffectSource> sources = {
        {"Hidden/ColorCorrection",
         ColorCorrectionFragment,
         {{"_Brightness", 1}, {"_Saturation", 1}, {"_Contrast", 1}}},
    };
    return sources;
}

// ---- targets ----

struct Target {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;

    void Resize(int w, int h) {
        if (fbo && w == width && h == height) return;
        Release();
        width = w;
        height = h;
        gl::GenTextures(1, &color);
        gl::BindTexture(GL_TEXTURE_2D, color);
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl::GenRenderbuffers(1, &depth);
        gl::BindRenderbuffer(GL_RENDERBUFFER, depth);
        gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        gl::GenFramebuffers(1, &fbo);
        gl::BindFramebuffer(GL_FRAMEBUFFER, fbo);
        gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            throw std::runtime_error("renderer: a " + std::to_string(w) + "x" + std::to_string(h) +
                                     " framebuffer is incomplete");
    }
    void Release() {
        if (fbo) gl::DeleteFramebuffers(1, &fbo);
        if (color) gl::DeleteTextures(1, &color);
        if (depth) gl::DeleteRenderbuffers(1, &depth);
        fbo = color = depth = 0;
    }
};

struct FlatPoint {
    float x, y, z, r, g, b, a, u, v;
};

glm::mat4 ModelMatrix(const Transform& t) {
    Vec3 o = t.TransformPoint({0, 0, 0});
    Vec3 x = t.TransformPoint({1, 0, 0}) - o;
    Vec3 y = t.TransformPoint({0, 1, 0}) - o;
    Vec3 z = t.TransformPoint({0, 0, 1}) - o;
    return glm::mat4(glm::vec4(x.x, x.y, x.z, 0), glm::vec4(y.x, y.y, y.z, 0),
                     glm::vec4(z.x, z.y, z.z, 0), glm::vec4(o.x, o.y, o.z, 1));
}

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
    Target main, scratch[2];
    std::map<std::string, Target> targets;  // render textures by name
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
        if (!font.dirty) return;
        gl::BindTexture(GL_TEXTURE_2D, fontTexture);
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
        GLuint texture = 0;
        bool coverage = false;
        glm::mat4 viewProj{1.0f};
    } batch;
    std::vector<uint32_t> flatIndices;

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
        gl::BindBuffer(GL_ARRAY_BUFFER, flatVbo);
        gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(flatVertices.size() * sizeof(FlatPoint)),
                       flatVertices.data(), GL_STREAM_DRAW);
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, flatIbo);
        gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(flatIndices.size() * 4),
                       flatIndices.data(), GL_STREAM_DRAW);
        gl::DrawElements(GL_TRIANGLES, GLsizei(flatIndices.size()), GL_UNSIGNED_INT, nullptr);
        ++drawCalls;
        flatVertices.clear();
        flatIndices.clear();
    }

    // Adds `uiMesh` (filled by the caller), placed by `model`, to the batch.
    void DrawUIMesh(const glm::mat4& viewProj, const glm::mat4& model, GLuint texture,
                    bool coverage, float alpha) {
        if (uiMesh.indices.empty()) return;
        if (texture != batch.texture || coverage != batch.coverage || viewProj != batch.viewProj) {
            FlushFlat();
            batch = {texture, coverage, viewProj};
        }
        auto base = uint32_t(flatVertices.size());
        for (const UIVertex& v : uiMesh.vertices) {
            glm::vec4 p = model * glm::vec4(v.position.x, v.position.y, v.position.z, 1);
            flatVertices.push_back({p.x, p.y, p.z, v.color.r, v.color.g, v.color.b,
                                    v.color.a * alpha, v.uv.x, v.uv.y});
        }
        for (uint32_t i : uiMesh.indices) flatIndices.push_back(base + i);
    }

    void DrawSprites(Scene& scene, const Camera& cam, const glm::mat4& viewProj) {
        struct Item {
            SpriteRenderer* sprite;
            float distance;
        };
        std::vector<Item> items;
        Vec3 eye = cam.GetTransform().Position();
        for (SpriteRenderer* s : scene.FindComponents<SpriteRenderer>()) {
            if (!s->Enabled() || s->sprite.empty() || !Sees(cam, s->Node())) continue;
            items.push_back({s, (s->GetTransform().Position() - eye).Length()});
        }
        // Lower sorting orders first; among equals the farthest first, so blending stacks.
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            if (a.sprite->sortingOrder != b.sprite->sortingOrder)
                return a.sprite->sortingOrder < b.sprite->sortingOrder;
            return a.distance > b.distance;
        });
        for (const Item& item : items) {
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
            if (auto* image = dynamic_cast<Image*>(&g)) texture = Texture(image->sprite).id;
            if (auto* raw = dynamic_cast<RawImage*>(&g)) texture = Texture(raw->texture).id;
        }
        return !uiMesh.indices.empty();
    }

    void DrawUIItems(const std::vector<UIDrawItem>& items, const glm::mat4& viewProj) {
        for (const UIDrawItem& item : items) {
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
    std::vector<std::pair<Program*, std::shared_ptr<Material>>> Effects(Camera& cam) {
        std::vector<std::pair<Program*, std::shared_ptr<Material>>> out;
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
            out.emplace_back(&p->second, m);
        }
        return out;
    }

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
        gl::DrawArrays(GL_TRIANGLES, 0, 3);
        ++drawCalls;
    }
};

GlRenderer::GlRenderer() : _impl(std::make_unique<Impl>()) {
    std::string error;
    if (!gl::Load(&error)) throw std::runtime_error(error);
    Impl& r = *_impl;
    r.flat = Link(FlatVertexSource, FlatFragment, "UI");
    r.copy = Link(PassVertex, CopyFragment, "Hidden/Copy");
    for (const EffectSource& e : EffectSources()) {
        r.effects.emplace(e.name, Link(PassVertex, e.fragment, e.name));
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

    Log::Info(std::string("renderer: ") +
              reinterpret_cast<const char*>(gl::GetString(GL_RENDERER)) + ", " +
              reinterpret_cast<const char*>(gl::GetString(GL_VERSION)));
}

GlRenderer::~GlRenderer() {
    Impl& r = *_impl;
    r.main.Release();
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
    _impl->meshes->ForgetRenderers();
}

int GlRenderer::DrawCallsLastFrame() const {
    return _impl->drawCalls;
}

void GlRenderer::Render() {
    Engine* engine = Engine::Current();
    if (!engine) return;
    Scene& scene = engine->GetScene();
    Impl& r = *_impl;
    r.drawCalls = 0;
    int width = Screen::Width(), height = Screen::Height();
    r.main.Resize(width, height);

    gl::BindFramebuffer(GL_FRAMEBUFFER, r.main.fbo);
    gl::Disable(GL_SCISSOR_TEST);
    gl::Viewport(0, 0, width, height);
    gl::ClearColor(0, 0, 0, 1);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl::Disable(GL_CULL_FACE);
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    // The UI's layout runs once; world-space canvases draw with the camera that sees them.
    std::vector<UIDrawItem> items = DrawItems(scene);
    // The game camera's view gets the light's shadows; the others (the map) draw without.
    r.meshes->Collect(scene);
    Camera* shadowed = Camera::Main();
    if (shadowed) r.drawCalls += r.meshes->DrawShadows(*shadowed, light);
    std::vector<UIDrawItem> overlay;
    std::map<const Camera*, std::vector<UIDrawItem>> world;
    for (const UIDrawItem& item : items) {
        if (item.rootCanvas && item.rootCanvas->renderMode == RenderMode::WorldSpace)
            world[item.rootCanvas->EventCamera()].push_back(item);
        else
            overlay.push_back(item);
    }

    for (Camera* cam : Camera::AllInRenderOrder(scene)) {
        Target* target = &r.main;
        if (!cam->targetTexture.empty()) {
            target = &r.targets[cam->targetTexture];
            target->Resize(std::max(cam->targetWidth, 1), std::max(cam->targetHeight, 1));
        }
        auto effects = target == &r.main ? r.Effects(*cam) : decltype(r.Effects(*cam)){};
        Target* drawTo = target;
        if (!effects.empty()) {
            r.scratch[0].Resize(width, height);
            drawTo = &r.scratch[0];
        }
        Rect px = cam->PixelRect();
        auto x = GLint(std::lround(px.x)), y = GLint(std::lround(px.y));
        auto w = GLsizei(std::lround(px.width)), h = GLsizei(std::lround(px.height));
        if (w <= 0 || h <= 0) continue;
        gl::BindFramebuffer(GL_FRAMEBUFFER, drawTo->fbo);
        gl::Viewport(x, y, w, h);
        gl::Scissor(x, y, w, h);
        gl::Enable(GL_SCISSOR_TEST);
        gl::DepthMask(GL_TRUE);
        if (cam->clearFlags == CameraClearFlags::SolidColor) {
            const Color& b = cam->backgroundColor;
            gl::ClearColor(b.r, b.g, b.b, 1);
            gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else if (cam->clearFlags == CameraClearFlags::Depth || !effects.empty()) {
            gl::Clear(GL_DEPTH_BUFFER_BIT);
        }
        glm::mat4 viewProj = cam->ProjectionMatrix() * cam->ViewMatrix();

        gl::Enable(GL_DEPTH_TEST);
        gl::Disable(GL_BLEND);
        r.drawCalls += r.meshes->Draw(*cam, viewProj, light, cam == shadowed);
        gl::Enable(GL_BLEND);
        gl::DepthMask(GL_FALSE);
        r.DrawSprites(scene, *cam, viewProj);
        if (auto it = world.find(cam); it != world.end()) {
            std::vector<UIDrawItem> seen;
            for (const UIDrawItem& item : it->second)
                if (Sees(*cam, item.rootCanvas->Node())) seen.push_back(item);
            r.DrawUIItems(seen, viewProj);
        }
        gl::DepthMask(GL_TRUE);
        gl::Disable(GL_DEPTH_TEST);

        // Image effects: each pass reads the last image; the last one writes the target.
        if (!effects.empty()) {
            gl::Disable(GL_BLEND);
            Vec2 uvMin{px.x / float(width), px.y / float(height)};
            Vec2 uvSize{px.width / float(width), px.height / float(height)};
            int from = 0;
            for (size_t i = 0; i < effects.size(); ++i) {
                bool last = i + 1 == effects.size();
                Target* out = last ? target : &r.scratch[1 - from];
                if (!last) out->Resize(width, height);
                gl::BindFramebuffer(GL_FRAMEBUFFER, out->fbo);
                gl::Viewport(x, y, w, h);
                r.Pass(*effects[i].first, effects[i].second.get(), r.scratch[from].color, uvMin,
                       uvSize);
                from = 1 - from;
            }
            gl::Enable(GL_BLEND);
        }
        gl::Disable(GL_SCISSOR_TEST);
    }

    // Screen overlays: canvas units are pixels after the canvas's own scale.
    gl::BindFramebuffer(GL_FRAMEBUFFER, r.main.fbo);
    gl::Viewport(0, 0, width, height);
    gl::Disable(GL_DEPTH_TEST);
    gl::Enable(GL_BLEND);
    glm::mat4 pixels = glm::ortho(0.0f, float(width), 0.0f, float(height), -1000.0f, 1000.0f);
    r.DrawUIItems(overlay, pixels);
    gl::Disable(GL_BLEND);
    if (drawOnTop) drawOnTop();

    ++_totals.frames;
    _totals.calls += r.drawCalls;
    _totals.most = std::max(_totals.most, r.drawCalls);

    if (presentToWindow) {
        gl::BindFramebuffer(GL_READ_FRAMEBUFFER, r.main.fbo);
        gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        gl::BlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                            GL_NEAREST);
        gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    }
}

std::vector<uint8_t> GlRenderer::ReadPixels(int& width, int& height) {
    Impl& r = *_impl;
    width = r.main.width;
    height = r.main.height;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    if (!r.main.fbo) return pixels;
    gl::BindFramebuffer(GL_FRAMEBUFFER, r.main.fbo);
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
    for (int y = 0; y < h; ++y)
        std::copy_n(&pixels[size_t(h - 1 - y) * row], row, &flipped[size_t(y) * row]);
    for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;  // the screen is opaque
    if (!stbi_write_png(path.c_str(), w, h, 4, flipped.data(), int(row))) {
        if (error) *error = "screenshot: " + path + ": cannot write the PNG file";
        return false;
    }
    return true;
}
