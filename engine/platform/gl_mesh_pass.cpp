// Instanced, culled, lit and shadowed drawing of the scene's mesh renderers.
#include "engine/platform/gl_mesh_pass.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <unordered_map>
#include <unordered_set>

#include "engine/log/log.h"
#include "engine/platform/gl_api.h"
#include "engine/platform/gl_program.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/model.h"
#include "engine/render/primitive_meshes.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_node.h"

namespace {

// Per instance: the model matrix's four columns (locations 4-7) and a tint (8).
const char* LitVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec4 iColor;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec3 vWorld;
out vec4 vShadow;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    vNormal = transpose(inverse(mat3(model))) * aNormal;
    vUv = aUv;
    vColor = aColor * iColor;
    vWorld = world.xyz;
    vShadow = uLightViewProj * world;
    gl_Position = uViewProj * world;
}
)";

const char* LitFragment = R"(#version 300 es
precision highp float;
precision highp sampler2DShadow;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec3 vWorld;
in vec4 vShadow;
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform int uShadows;
uniform float uShadowTexel;
uniform float uShadowStrength;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform float uAlphaCut;
out vec4 outColor;

float Lit(float facing) {
    if (uShadows == 0 || facing <= 0.0) return 1.0;
    vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float bias = mix(0.0016, 0.0005, facing);
    float d = p.z - bias;
    float t = uShadowTexel * 0.75;
    float sum = texture(uShadowMap, vec3(p.xy + vec2(-t, -t), d))
              + texture(uShadowMap, vec3(p.xy + vec2(t, -t), d))
              + texture(uShadowMap, vec3(p.xy + vec2(-t, t), d))
              + texture(uShadowMap, vec3(p.xy + vec2(t, t), d));
    return sum * 0.25;
}

void main() {
    vec4 t = texture(uTexture, vUv);
    // Solid meshes have no blending: their pictures' clear pixels are cut out instead.
    if (t.a < uAlphaCut) discard;
    vec4 c = vColor * t;
    vec3 n = normalize(vNormal);
    float facing = dot(n, uToLight);
    float direct = max(facing, 0.0) * mix(1.0 - uShadowStrength, 1.0, Lit(facing));
    vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5);
    vec3 colour = c.rgb * (ambient + uLightColor * direct);
    float f = length(vWorld - uEye) * uFogDensity;
    colour = mix(colour, uFogColor, 1.0 - exp(-f * f));
    outColor = vec4(colour, c.a);
}
)";

const char* DepthVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
uniform mat4 uLightViewProj;
void main() {
    gl_Position = uLightViewProj * mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0);
}
)";

const char* DepthFragment = R"(#version 300 es
precision mediump float;
void main() {}
)";

constexpr int InstanceFloats = 20;

struct GpuPart {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    GLuint texture = 0;  // the model's own picture; 0 takes the material's
};

struct GpuMesh {
    std::vector<GpuPart> parts;
    glm::vec3 centre{0};  // bounding sphere in the mesh's space
    float radius = 0;
};

struct Item {
    GpuMesh* mesh;
    GLuint materialTexture;
    glm::mat4 model;
    Color color;
    glm::vec3 centre;  // bounding sphere in the world
    float radius;
    int layer;
};

glm::mat4 ModelMatrix(const Transform& t) {
    Vec3 o = t.TransformPoint({0, 0, 0});
    Vec3 x = t.TransformPoint({1, 0, 0}) - o;
    Vec3 y = t.TransformPoint({0, 1, 0}) - o;
    Vec3 z = t.TransformPoint({0, 0, 1}) - o;
    return glm::mat4(glm::vec4(x.x, x.y, x.z, 0), glm::vec4(y.x, y.y, y.z, 0),
                     glm::vec4(z.x, z.y, z.z, 0), glm::vec4(o.x, o.y, o.z, 1));
}

// The six planes of a view-projection's frustum, each (normal, distance) facing inward.
struct Frustum {
    glm::vec4 planes[6];
    explicit Frustum(const glm::mat4& m) {
        glm::mat4 t = glm::transpose(m);
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
        for (auto& p : planes) p /= glm::length(glm::vec3(p));
    }
    bool Touches(const glm::vec3& c, float r) const {
        for (const auto& p : planes)
            if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
        return true;
    }
};

bool LayerSeen(int cullingMask, int layer) {
    return layer < 0 || layer > 31 || ((cullingMask >> layer) & 1) != 0;
}

}  // namespace

struct GlMeshPass::Impl {
    std::function<unsigned(const std::string&)> texture;
    Program lit, depth;
    GLuint instanceVbo = 0;
    GLuint shadowFbo = 0, shadowMap = 0;
    int shadowSize = 0;
    glm::mat4 lightViewProj{1.0f};
    std::unordered_map<std::string, std::unique_ptr<GpuMesh>> meshes;  // "model|mesh"
    std::unordered_map<const Model*, std::vector<GLuint>> modelTextures;
    std::unordered_set<std::string> warned;
    std::vector<Item> solid, blended, one;
    std::vector<std::pair<float, const Item*>> order;
    std::vector<float> instances;
    // The mesh each renderer showed last frame, so a frame looks nothing up by name; checked
    // against the names in case a renderer's memory is reused for another.
    struct Known {
        std::string model, mesh;
        GpuMesh* gpu = nullptr;
    };
    std::unordered_map<const MeshRenderer*, Known> known;

    ~Impl() {
        for (auto& [key, m] : meshes)
            for (auto& p : m->parts) {
                gl::DeleteBuffers(1, &p.vbo);
                gl::DeleteBuffers(1, &p.ibo);
                gl::DeleteVertexArrays(1, &p.vao);
            }
        for (auto& [model, ids] : modelTextures)
            if (!ids.empty()) gl::DeleteTextures(GLsizei(ids.size()), ids.data());
        if (instanceVbo) gl::DeleteBuffers(1, &instanceVbo);
        if (shadowFbo) gl::DeleteFramebuffers(1, &shadowFbo);
        if (shadowMap) gl::DeleteTextures(1, &shadowMap);
        gl::DeleteProgram(lit.id);
        gl::DeleteProgram(depth.id);
    }

    GLuint Upload(const Texture& t) {
        GLuint id = 0;
        gl::GenTextures(1, &id);
        gl::BindTexture(GL_TEXTURE_2D, id);
        gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                       t.pixels.data());
        gl::GenerateMipmap(GL_TEXTURE_2D);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return id;
    }

    GpuPart UploadPart(const ModelPart& part) {
        std::vector<float> v;
        v.reserve(part.vertices.size() * 12);
        for (const ModelVertex& x : part.vertices)
            v.insert(v.end(),
                     {x.position.x, x.position.y, x.position.z, x.normal.x, x.normal.y, x.normal.z,
                      x.uv.x, x.uv.y, x.color.r, x.color.g, x.color.b, x.color.a});
        GpuPart p;
        gl::GenVertexArrays(1, &p.vao);
        gl::BindVertexArray(p.vao);
        gl::GenBuffers(1, &p.vbo);
        gl::BindBuffer(GL_ARRAY_BUFFER, p.vbo);
        gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(),
                       GL_STATIC_DRAW);
        gl::GenBuffers(1, &p.ibo);
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, p.ibo);
        gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(part.indices.size() * sizeof(uint32_t)),
                       part.indices.data(), GL_STATIC_DRAW);
        auto stride = GLsizei(12 * sizeof(float));
        const int sizes[4] = {3, 3, 2, 4};
        size_t offset = 0;
        for (GLuint a = 0; a < 4; ++a) {
            gl::EnableVertexAttribArray(a);
            gl::VertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride,
                                    reinterpret_cast<void*>(offset * sizeof(float)));
            offset += size_t(sizes[a]);
        }
        gl::BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        auto istride = GLsizei(InstanceFloats * sizeof(float));
        for (GLuint a = 0; a < 5; ++a) {
            gl::EnableVertexAttribArray(4 + a);
            gl::VertexAttribPointer(4 + a, 4, GL_FLOAT, GL_FALSE, istride,
                                    reinterpret_cast<void*>(size_t(a) * 4 * sizeof(float)));
            gl::VertexAttribDivisor(4 + a, 1);
        }
        gl::BindVertexArray(0);
        p.count = GLsizei(part.indices.size());
        return p;
    }

    GpuMesh* MeshOf(const MeshRenderer& mr) {
        auto it = known.find(&mr);
        if (it != known.end() && it->second.model == mr.model && it->second.mesh == mr.mesh)
            return it->second.gpu;
        GpuMesh* gpu = Mesh(mr);
        known[&mr] = {mr.model, mr.mesh, gpu};
        return gpu;
    }

    GpuMesh* Mesh(const MeshRenderer& mr) {
        std::string key = mr.model + "|" + mr.mesh;
        if (auto it = meshes.find(key); it != meshes.end()) return it->second.get();
        const ModelMesh* source = nullptr;
        std::shared_ptr<const Model> model;
        if (mr.model.empty()) {
            source = PrimitiveMeshes::Find(mr.mesh);
        } else {
            std::string error;
            model = ModelLibrary::Get(mr.model, &error);
            if (model) {
                source = model->FindMesh(mr.mesh);
                if (!source) error = "model " + mr.model + " has no mesh '" + mr.mesh + "'";
            }
            if (!source && warned.insert(key).second) Log::Warning("renderer: " + error);
        }
        if (!source) {
            if (mr.model.empty() && warned.insert(key).second)
                Log::Warning("renderer: '" + mr.mesh + "' is no primitive mesh");
            meshes.emplace(key, nullptr);
            return nullptr;
        }
        auto gpu = std::make_unique<GpuMesh>();
        if (model && !modelTextures.count(model.get())) {
            auto& ids = modelTextures[model.get()];
            for (auto& t : model->textures) ids.push_back(Upload(*t));
        }
        for (const ModelPart& part : source->parts) {
            if (part.indices.empty()) continue;
            GpuPart p = UploadPart(part);
            if (model && part.texture >= 0)
                p.texture = modelTextures[model.get()][size_t(part.texture)];
            gpu->parts.push_back(p);
        }
        glm::vec3 lo(source->boundsMin.x, source->boundsMin.y, source->boundsMin.z);
        glm::vec3 hi(source->boundsMax.x, source->boundsMax.y, source->boundsMax.z);
        gpu->centre = (lo + hi) * 0.5f;
        gpu->radius = glm::length(hi - lo) * 0.5f;
        GpuMesh* raw = gpu.get();
        meshes[key] = std::move(gpu);
        return raw;
    }

    // Draws runs of items sharing a mesh; `accept` picks the instances of each run.
    template <class Accept>
    int DrawRuns(const std::vector<Item>& items, bool textured, Accept accept) {
        int calls = 0;
        for (size_t start = 0; start < items.size();) {
            size_t end = start;
            while (end < items.size() && items[end].mesh == items[start].mesh &&
                   items[end].materialTexture == items[start].materialTexture)
                ++end;
            instances.clear();
            for (size_t i = start; i < end; ++i) {
                const Item& it = items[i];
                if (!accept(it)) continue;
                const float* m = glm::value_ptr(it.model);
                instances.insert(instances.end(), m, m + 16);
                instances.insert(instances.end(), {it.color.r, it.color.g, it.color.b, it.color.a});
            }
            if (!instances.empty()) {
                auto count = GLsizei(instances.size() / InstanceFloats);
                gl::BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
                gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(instances.size() * sizeof(float)),
                               instances.data(), GL_STREAM_DRAW);
                for (const GpuPart& part : items[start].mesh->parts) {
                    if (textured) {
                        gl::ActiveTexture(GL_TEXTURE0);
                        gl::BindTexture(GL_TEXTURE_2D,
                                        part.texture ? part.texture : items[start].materialTexture);
                    }
                    gl::BindVertexArray(part.vao);
                    gl::DrawElementsInstanced(GL_TRIANGLES, part.count, GL_UNSIGNED_INT, nullptr,
                                              count);
                    ++calls;
                }
            }
            start = end;
        }
        gl::BindVertexArray(0);
        return calls;
    }

    void EnsureShadowMap(int size) {
        if (shadowFbo && shadowSize == size) return;
        if (shadowFbo) gl::DeleteFramebuffers(1, &shadowFbo);
        if (shadowMap) gl::DeleteTextures(1, &shadowMap);
        shadowSize = size;
        gl::GenTextures(1, &shadowMap);
        gl::BindTexture(GL_TEXTURE_2D, shadowMap);
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                       GL_UNSIGNED_INT, nullptr);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        gl::GenFramebuffers(1, &shadowFbo);
        gl::BindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap, 0);
        if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            throw std::runtime_error("renderer: the shadow map's framebuffer is incomplete");
    }
};

GlMeshPass::GlMeshPass(std::function<unsigned(const std::string&)> texture)
    : _impl(std::make_unique<Impl>()) {
    _impl->texture = std::move(texture);
    _impl->lit = Link(LitVertex, LitFragment, "Standard");
    _impl->depth = Link(DepthVertex, DepthFragment, "Hidden/ShadowDepth");
    gl::GenBuffers(1, &_impl->instanceVbo);
}

GlMeshPass::~GlMeshPass() = default;

void GlMeshPass::ForgetRenderers() {
    _impl->known.clear();
}

void GlMeshPass::Collect(Scene& scene) {
    Impl& r = *_impl;
    r.solid.clear();
    r.blended.clear();
    for (MeshRenderer* mr : scene.FindComponents<MeshRenderer>()) {
        if (!mr->Enabled()) continue;
        float opacity = std::clamp(mr->opacity, 0.0f, 1.0f);
        Color c = mr->material.color;
        if (c.a <= 0 || opacity <= 0) continue;
        GpuMesh* mesh = r.MeshOf(*mr);
        if (!mesh) continue;
        Item item{mesh,
                  r.texture(mr->material.mainTexture),
                  ModelMatrix(mr->GetTransform()),
                  c,
                  {},
                  0,
                  mr->Node().layer};
        item.centre = glm::vec3(item.model * glm::vec4(mesh->centre, 1));
        float scale =
            std::max({glm::length(glm::vec3(item.model[0])), glm::length(glm::vec3(item.model[1])),
                      glm::length(glm::vec3(item.model[2]))});
        item.radius = mesh->radius * scale;
        if (opacity < 1) {
            item.color.a *= opacity;
            r.blended.push_back(item);
        } else {
            r.solid.push_back(item);
        }
    }
    // Runs of one mesh draw in one call; the order inside a run is the scene's.
    std::stable_sort(r.solid.begin(), r.solid.end(), [](const Item& a, const Item& b) {
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        return a.materialTexture < b.materialTexture;
    });
}

int GlMeshPass::DrawShadows(const Camera& cam, const SceneLight& light) {
    Impl& r = *_impl;
    r.EnsureShadowMap(std::max(light.shadowMapSize, 256));
    // The light covers the part of the camera's view near enough to show shadows: the frustum
    // cut at a distance that follows how far the camera looks down to the ground.
    Vec3 eye = cam.GetTransform().Position(), forward = cam.GetTransform().Forward();
    float reach = forward.y < -0.05f ? std::fabs(eye.y / forward.y) : 60.0f;
    float far = std::clamp(reach * 2.2f, 20.0f, std::min(cam.farClipPlane, 160.0f));
    glm::vec3 corners[8];
    int k = 0;
    for (float z : {std::max(cam.nearClipPlane, 0.1f), far})
        for (float x : {0.0f, 1.0f})
            for (float y : {0.0f, 1.0f}) {
                Vec3 p = cam.ViewportToWorldPoint({x, y, z});
                corners[k++] = glm::vec3(p.x, p.y, p.z);
            }
    glm::vec3 centre(0);
    for (auto& c : corners) centre += c / 8.0f;
    float radius = 0;
    for (auto& c : corners) radius = std::max(radius, glm::length(c - centre));
    radius = std::ceil(radius);
    glm::vec3 dir =
        glm::normalize(glm::vec3(light.direction.x, light.direction.y, light.direction.z));
    glm::vec3 up = std::fabs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    glm::mat4 view = glm::lookAt(glm::vec3(0), dir, up);
    // Whole texels of movement only, so shadow edges do not crawl as the camera moves.
    glm::vec3 c = glm::vec3(view * glm::vec4(centre, 1));
    float texel = 2 * radius / float(r.shadowSize);
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    constexpr float Casters = 200;  // world units toward the light that may still cast
    glm::mat4 proj = glm::ortho(c.x - radius, c.x + radius, c.y - radius, c.y + radius,
                                -c.z - radius - Casters, -c.z + radius);
    r.lightViewProj = proj * view;

    gl::BindFramebuffer(GL_FRAMEBUFFER, r.shadowFbo);
    gl::Viewport(0, 0, r.shadowSize, r.shadowSize);
    gl::Disable(GL_SCISSOR_TEST);
    gl::Disable(GL_BLEND);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthMask(GL_TRUE);
    gl::Clear(GL_DEPTH_BUFFER_BIT);
    gl::Enable(GL_POLYGON_OFFSET_FILL);
    gl::PolygonOffset(1.5f, 3.0f);
    gl::UseProgram(r.depth.id);
    gl::UniformMatrix4fv(r.depth.U("uLightViewProj"), 1, GL_FALSE, glm::value_ptr(r.lightViewProj));
    Frustum box(r.lightViewProj);
    float minRadius = texel;  // smaller casters leave no readable shadow
    int calls = r.DrawRuns(r.solid, false, [&](const Item& it) {
        return it.radius >= minRadius && box.Touches(it.centre, it.radius);
    });
    gl::Disable(GL_POLYGON_OFFSET_FILL);
    return calls;
}

int GlMeshPass::Draw(const Camera& cam, const glm::mat4& viewProj, const SceneLight& light,
                     bool shadows) {
    Impl& r = *_impl;
    Program& p = r.lit;
    gl::UseProgram(p.id);
    glm::vec3 toLight =
        -glm::normalize(glm::vec3(light.direction.x, light.direction.y, light.direction.z));
    gl::UniformMatrix4fv(p.U("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    gl::UniformMatrix4fv(p.U("uLightViewProj"), 1, GL_FALSE, glm::value_ptr(r.lightViewProj));
    gl::Uniform3f(p.U("uToLight"), toLight.x, toLight.y, toLight.z);
    gl::Uniform3f(p.U("uLightColor"), light.color.r, light.color.g, light.color.b);
    gl::Uniform3f(p.U("uSky"), light.sky.r, light.sky.g, light.sky.b);
    gl::Uniform3f(p.U("uGround"), light.ground.r, light.ground.g, light.ground.b);
    Vec3 eye = cam.GetTransform().Position();
    gl::Uniform3f(p.U("uEye"), eye.x, eye.y, eye.z);
    const Color& fog = cam.backgroundColor;
    gl::Uniform3f(p.U("uFogColor"), fog.r, fog.g, fog.b);
    gl::Uniform1f(p.U("uFogDensity"), cam.orthographic ? 0.0f : light.fogDensity);
    bool useShadows = shadows && r.shadowMap;
    gl::Uniform1i(p.U("uShadows"), useShadows ? 1 : 0);
    gl::Uniform1f(p.U("uShadowTexel"), r.shadowSize ? 1.0f / float(r.shadowSize) : 0.0f);
    gl::Uniform1f(p.U("uShadowStrength"), light.shadowStrength);
    gl::Uniform1i(p.U("uTexture"), 0);
    gl::Uniform1i(p.U("uShadowMap"), 1);
    gl::ActiveTexture(GL_TEXTURE1);
    gl::BindTexture(GL_TEXTURE_2D, useShadows ? r.shadowMap : 0);
    gl::ActiveTexture(GL_TEXTURE0);

    Frustum view(viewProj);
    // Nodes smaller than about a pixel on this camera are skipped.
    float pixels = std::max(cam.PixelRect().height, 1.0f);
    float perUnit = cam.orthographic
                        ? pixels / (2 * std::max(cam.orthographicSize, 1e-3f))
                        : pixels / (2 * std::tan(cam.fieldOfView * 0.5f * float(M_PI) / 180));
    glm::vec3 e(eye.x, eye.y, eye.z);
    auto sees = [&](const Item& it) {
        if (!LayerSeen(cam.cullingMask, it.layer) || !view.Touches(it.centre, it.radius))
            return false;
        float distance = cam.orthographic ? 1.0f : std::max(glm::length(it.centre - e), 1e-3f);
        return it.radius * perUnit / distance >= 0.6f;
    };
    gl::Uniform1f(p.U("uAlphaCut"), 0.5f);
    int calls = r.DrawRuns(r.solid, true, sees);

    // See-through meshes: blended over the solid picture, farthest first, one at a time.
    if (!r.blended.empty()) {
        auto& order = r.order;
        order.clear();
        for (const Item& it : r.blended)
            if (sees(it)) order.emplace_back(glm::length(it.centre - e), &it);
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        gl::Enable(GL_BLEND);
        gl::DepthMask(GL_FALSE);
        gl::Uniform1f(p.U("uAlphaCut"), 0.004f);
        auto& one = r.one;
        for (auto& [d, it] : order) {
            one.assign(1, *it);
            calls += r.DrawRuns(one, true, [](const Item&) { return true; });
        }
        gl::DepthMask(GL_TRUE);
        gl::Disable(GL_BLEND);
    }
    gl::ActiveTexture(GL_TEXTURE1);
    gl::BindTexture(GL_TEXTURE_2D, 0);
    gl::ActiveTexture(GL_TEXTURE0);
    return calls;
}

int GlMeshPass::DrawShape(const MeshRenderer& mr) {
    Impl& r = *_impl;
    GpuMesh* mesh = r.MeshOf(mr);
    if (!mesh) return 0;
    glm::mat4 model = ModelMatrix(mr.GetTransform());
    const float* m = glm::value_ptr(model);
    r.instances.assign(m, m + 16);
    r.instances.insert(r.instances.end(), {1, 1, 1, 1});
    gl::BindBuffer(GL_ARRAY_BUFFER, r.instanceVbo);
    gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(r.instances.size() * sizeof(float)),
                   r.instances.data(), GL_STREAM_DRAW);
    int calls = 0;
    for (const GpuPart& part : mesh->parts) {
        gl::BindVertexArray(part.vao);
        gl::DrawElementsInstanced(GL_TRIANGLES, part.count, GL_UNSIGNED_INT, nullptr, 1);
        ++calls;
    }
    gl::BindVertexArray(0);
    return calls;
}

bool GlMeshPass::WorldBounds(const MeshRenderer& mr, Vec3& centre, float& radius) {
    GpuMesh* mesh = _impl->MeshOf(mr);
    if (!mesh) return false;
    glm::mat4 model = ModelMatrix(mr.GetTransform());
    glm::vec3 c = glm::vec3(model * glm::vec4(mesh->centre, 1));
    float scale = std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                            glm::length(glm::vec3(model[2]))});
    centre = {c.x, c.y, c.z};
    radius = mesh->radius * scale;
    return true;
}

void GlMeshPass::Upload(const MeshRenderer& mr) {
    _impl->Mesh(mr);
}
