// Instanced, culled, lit and shadowed drawing of the scene's mesh renderers (about 800 lines:
// uploading, telling still meshes from moving ones, and the draws of runs and of the parts
// facing one way share the GPU mesh records and the frame's instance buffer).
#include "engine/platform/gl_mesh_pass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "engine/log/log.h"
#include "engine/platform/gl_api.h"
#include "engine/platform/gl_mesh_shaders.h"
#include "engine/platform/gl_program.h"
#include "engine/platform/gl_shadow_maps.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_cuts.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/model.h"
#include "engine/render/primitive_meshes.h"
#include "engine/render/target_refresh.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_node.h"

namespace {

// An instance: the model matrix's first three rows (the fourth is always 0 0 0 1) and a tint.
constexpr int InstanceFloats = 16;
constexpr int InstanceAttributes = InstanceFloats / 4;  // at locations 4 on

// A unit vector's octahedral code, 2048 steps a side, as one whole number that a float holds
// exactly (the lit program's UnpackNormal).
float PackNormal(const Vec3& v) {
    float l = std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z);
    glm::vec2 e = l > 0 ? glm::vec2(v.x, v.y) / l : glm::vec2(0, 0);
    if (l > 0 && v.z < 0)
        e = (1.0f - glm::abs(glm::vec2(e.y, e.x))) *
            glm::vec2(e.x >= 0 ? 1.0f : -1.0f, e.y >= 0 ? 1.0f : -1.0f);
    auto step = [](float c) {
        return std::clamp(std::round((c * 0.5f + 0.5f) * 2047), 0.0f, 2047.0f);
    };
    return step(e.x) * 2048 + step(e.y);
}

// Two channels of 0 to 1 in steps of 1/255, as one whole number (UnpackColor).
float PackChannels(float a, float b) {
    auto step = [](float c) { return std::clamp(std::round(c * 255), 0.0f, 255.0f); };
    return step(a) * 256 + step(b);
}

// Writes a model matrix's rows and a tint: one instance.
void PutInstance(std::vector<float>& out, const glm::mat4& m, const Color& tint) {
    for (int row = 0; row < 3; ++row)
        out.insert(out.end(), {m[0][row], m[1][row], m[2][row], m[3][row]});
    out.insert(out.end(), {tint.r, tint.g, tint.b, tint.a});
}

struct GpuPart {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    GLuint texture = 0;  // the model's own picture; 0 takes the material's
    // Triangles that all face one way (their normal, in the mesh's space; 0 for a part facing
    // every way), and the least distance of their planes along it from the mesh's origin: a
    // viewpoint at or behind every plane sees none of them.
    glm::vec3 facing{0};
    float nearestPlane = 0;
};

// Owned by Impl::meshes through a unique_ptr and not moved once uploaded, so items and the
// renderer cache may hold plain pointers to it.
struct GpuMesh {
    std::vector<GpuPart> parts;
    glm::vec3 centre{0};  // bounding sphere in the mesh's space
    float radius = 0;
};

// A mesh as drawn: one piece, or for a large mesh spread wide (the city's streets) pieces of
// it cut along a grid, each culled on its own so that a view draws only the pieces it shows.
struct GpuPieces {
    std::vector<std::unique_ptr<GpuMesh>> pieces;
};

// Meshes with more indices than this, wider than two cells, are cut into cells of this size.
// Every vertex of a drawn piece is shaded (and, on a software renderer, held in a heap block
// for the draw) however little of the piece shows; smaller cells copy more shared vertices
// and add draws. 20 units shades the fewest in the delivery city's view.
constexpr size_t PieceIndices = 6000;
constexpr float PieceCell = 20;  // world units of the mesh's own space, along x and z

// Whether a viewpoint (in the mesh's space: a point with w 1, or with w 0 the direction toward
// an eye at infinity) sees any triangle of `part`.
bool FacesToward(const GpuPart& part, const glm::vec4& viewpoint) {
    if (part.facing == glm::vec3(0)) return true;
    return glm::dot(part.facing, glm::vec3(viewpoint)) - part.nearestPlane * viewpoint.w > 1e-5f;
}

struct Item {
    GpuMesh* mesh;
    uint32_t sceneOrder;  // place among the frame's renderers, so sorting keeps the scene's order
    GLuint materialTexture;
    glm::mat4 model;
    Color color;
    glm::vec3 centre;  // bounding sphere in the world
    float radius;
    int layer;
    bool casts;   // into the shadow maps
    bool placed;  // its place, turn and size settled (the still shadow map holds it)
    bool still;   // placed and its tint settled too (a kept backdrop may show it)
};

// Drawn frames a renderer has to stay unchanged before it counts as settled: it then goes into
// the still shadow map or a kept backdrop, which are not drawn again while it stays so. One that
// has changed since it was first drawn (a walker that stops, a building fading while the bike
// passes behind it) has to rest far longer, so that a pause does not cost two redraws of the
// whole still map (one as it settles, one as it moves on).
constexpr uint32_t StillFrames = 30;
constexpr uint32_t SettleAgainFrames = 600;

// Counts drawn frames unchanged (`same` as the frame before; `first` the first frame drawn);
// true once settled.
bool Settled(bool first, bool same, uint32_t& frames, bool& changed) {
    if (first || !same) {
        changed = changed || !first;
        frames = 0;
    } else {
        frames = std::min(frames + 1, SettleAgainFrames);
    }
    return frames >= (changed ? SettleAgainFrames : StillFrames);
}

// Rebuilds the matrix from where the transform sends the origin and the three unit axes: a node at
// (5, 0, 0) with scale 2 sends x to (7, 0, 0), so the first column is (2, 0, 0).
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
        // GLM stores columns, so the transpose makes t[i] the i-th row. A point is inside when x,
        // y and z lie between -w and w in clip space, which turns into the row sums and
        // differences below.
        glm::mat4 t = glm::transpose(m);
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
        for (auto& p : planes) p /= glm::length(glm::vec3(p));
    }
    // Errs toward drawing: a sphere just outside a corner can still pass all six tests, but one
    // that reaches into the frustum is not rejected.
    bool Touches(const glm::vec3& c, float r) const {
        for (const auto& p : planes)
            if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
        return true;
    }
};

// A mask of 5 shows layers 0 and 2; a layer outside 0 to 31 has no bit and is shown to every
// camera.
bool LayerSeen(int cullingMask, int layer) {
    return layer < 0 || layer > 31 || ((cullingMask >> layer) & 1) != 0;
}

bool InPart(MeshPart part, bool still, bool blended) {
    if (part == MeshPart::All) return true;
    return (part == MeshPart::Still) == (still && !blended);
}

}  // namespace

struct GlMeshPass::Impl {
    std::function<unsigned(const std::string&)> texture;
    // The lit program's forms: [cheap][textured]. Most of our meshes are vertex-coloured: their
    // form reads no picture, hands on no texture coordinates and cuts nothing out (so the
    // depth test can go before the shading).
    Program lit[2][2], depth;
    Program* litForms[2] = {nullptr, nullptr};  // the Draw's plain and textured forms
    GLuint white = 0;                           // the picture of materials without one
    bool cheap = false;                         // the low quality level's lit program
    // The frame's instances go one after another into one buffer, each draw reading its own
    // stretch: no stretch is written twice in a frame, so no draw has to wait for, or the
    // driver copy, the data of an earlier one. The buffer is sized once and grows (doubling)
    // only when a frame needs more; a frame writes into it in place.
    GLuint instanceVbo = 0;
    size_t instanceCapacity = 0;  // floats
    size_t instanceCursor = 0;    // floats written this frame
    GlShadowMaps shadows;
    std::unordered_map<std::string, std::unique_ptr<GpuPieces>> meshes;  // "model|mesh"
    std::unordered_map<const Model*, std::vector<GLuint>> modelTextures;
    std::unordered_set<std::string> warned;
    std::vector<Item> solid, blended, one;
    std::vector<MeshRenderer*> renderers;  // the scene's active ones, as last listed
    uint64_t listedScene = 0, listedVersion = 0;
    std::vector<std::pair<float, const Item*>> blendOrder;  // see-through items, farthest first
    std::vector<float> instances;
    struct Run {
        size_t item;                // its first item
        size_t firstFloat;          // where its instances start in `instances`
        size_t count;               // instances
        float nearest;              // of its instances' spheres to the eye
        size_t firstBlock, blocks;  // its draws, in `blocks`
    };
    std::vector<Run> runs;
    // A draw of one part of a run's mesh: the run's instances that see it.
    struct Block {
        const GpuPart* part;
        size_t firstFloat, count;
    };
    std::vector<Block> blocks;
    struct Drawn {
        GLuint picture;  // 0: the plain form
        float nearest;
        size_t item, block;
    };
    std::vector<Drawn> order;
    std::vector<glm::vec4> seenFrom;  // the viewpoint in the space of each of a run's instances
    // The mesh each renderer showed last frame, so a frame looks nothing up by name. Keyed by
    // the renderer's life token, which the entry holds on to: a renderer made later at a freed
    // one's address has a token of its own, so it never meets the old entry. Entries of
    // destroyed renderers are dropped now and then.
    struct Known {
        std::shared_ptr<LifeToken> life;
        std::string model, mesh;
        const GpuPieces* gpu = nullptr;
        glm::mat4 placed{0.0f};  // the model matrix and tint of the last frame
        Color tint{};
        uint32_t placedFor = 0, lookedFor = 0;  // drawn frames since the matrix, or either, changed
        bool moved = false, restyled = false;   // the matrix, or either, changed after the start
        bool drawn = false;                     // in an earlier frame
    };
    std::unordered_map<const LifeToken*, Known> known;
    uint32_t framesSincePrune = 0;
    bool stillDrawn = false;  // by the last DrawShadows

    ~Impl() {
        for (auto& [key, m] : meshes)
            if (m)
                for (auto& piece : m->pieces)
                    for (auto& p : piece->parts) {
                        gl::DeleteBuffers(1, &p.vbo);
                        gl::DeleteBuffers(1, &p.ibo);
                        gl::DeleteVertexArrays(1, &p.vao);
                    }
        for (auto& [model, ids] : modelTextures)
            if (!ids.empty()) gl::DeleteTextures(GLsizei(ids.size()), ids.data());
        if (instanceVbo) gl::DeleteBuffers(1, &instanceVbo);
        for (auto& forms : lit)
            for (Program& p : forms) gl::DeleteProgram(p.id);
        gl::DeleteProgram(depth.id);
    }

    GLuint Upload(const Texture& t) {
        GLuint id = 0;
        gl::GenTextures(1, &id);
        gl::BindTexture(GL_TEXTURE_2D, id);
        gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                       t.pixels.data());
        // The mipmapping filter needs the full chain; without it the texture would be incomplete
        // and sample as black.
        gl::GenerateMipmap(GL_TEXTURE_2D);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return id;
    }

    GpuPart UploadPart(const ModelPart& part) {
        // Two attributes a vertex: the place and the normal's code; the colour's codes and the
        // texture coordinates.
        std::vector<float> v;
        v.reserve(part.vertices.size() * 8);
        for (const ModelVertex& x : part.vertices)
            v.insert(v.end(), {x.position.x, x.position.y, x.position.z, PackNormal(x.normal),
                               PackChannels(x.color.r, x.color.g),
                               PackChannels(x.color.b, x.color.a), x.uv.x, x.uv.y});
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
        auto stride = GLsizei(8 * sizeof(float));
        for (GLuint a = 0; a < 2; ++a) {
            gl::EnableVertexAttribArray(a);
            gl::VertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, stride,
                                    reinterpret_cast<void*>(size_t(a) * 4 * sizeof(float)));
        }
        gl::BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        auto istride = GLsizei(InstanceFloats * sizeof(float));
        for (GLuint a = 0; a < InstanceAttributes; ++a) {
            gl::EnableVertexAttribArray(4 + a);
            gl::VertexAttribPointer(4 + a, 4, GL_FLOAT, GL_FALSE, istride,
                                    reinterpret_cast<void*>(size_t(a) * 4 * sizeof(float)));
            gl::VertexAttribDivisor(4 + a, 1);
        }
        gl::BindVertexArray(0);
        p.count = GLsizei(part.indices.size());
        return p;
    }

    Known& KnownOf(const MeshRenderer& mr) {
        const std::shared_ptr<LifeToken>& life = mr.Life();
        auto it = known.find(life.get());
        if (it != known.end() && it->second.model == mr.model && it->second.mesh == mr.mesh)
            return it->second;
        const GpuPieces* gpu = Mesh(mr);
        Known& k = known[life.get()];
        k = {life, mr.model, mr.mesh, gpu};
        return k;
    }

    const GpuPieces* MeshOf(const MeshRenderer& mr) { return KnownOf(mr).gpu; }

    void PruneKnown() {
        for (auto it = known.begin(); it != known.end();)
            it = it->second.life->alive ? std::next(it) : known.erase(it);
    }

    // A piece of `parts` (the model's parts, textures resolved), its sphere round them.
    std::unique_ptr<GpuMesh> Piece(const std::vector<const ModelPart*>& parts, const Model* model) {
        auto gpu = std::make_unique<GpuMesh>();
        glm::vec3 lo(INFINITY), hi(-INFINITY);
        for (const ModelPart* part : parts) {
            if (part->indices.empty()) continue;
            for (const MeshCuts::Facing& f : MeshCuts::ByFacing(*part)) {
                GpuPart p = UploadPart(f.part);
                if (model && part->texture >= 0)
                    p.texture = modelTextures[model][size_t(part->texture)];
                p.facing = glm::vec3(f.normal.x, f.normal.y, f.normal.z);
                p.nearestPlane = INFINITY;
                for (const ModelVertex& v : f.part.vertices)
                    p.nearestPlane = std::min(
                        p.nearestPlane,
                        glm::dot(p.facing, glm::vec3(v.position.x, v.position.y, v.position.z)));
                gpu->parts.push_back(p);
            }
            for (const ModelVertex& v : part->vertices) {
                glm::vec3 q(v.position.x, v.position.y, v.position.z);
                lo = glm::min(lo, q);
                hi = glm::max(hi, q);
            }
        }
        if (gpu->parts.empty()) lo = hi = glm::vec3(0);
        gpu->centre = (lo + hi) * 0.5f;
        gpu->radius = glm::length(hi - lo) * 0.5f;
        return gpu;
    }

    const GpuPieces* Mesh(const MeshRenderer& mr) {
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
        if (model && !modelTextures.count(model.get())) {
            auto& ids = modelTextures[model.get()];
            for (auto& t : model->textures) ids.push_back(Upload(*t));
        }
        auto gpu = std::make_unique<GpuPieces>();
        size_t indices = 0;
        for (const ModelPart& part : source->parts) indices += part.indices.size();
        Vec3 extent = source->boundsMax - source->boundsMin;
        if (indices > PieceIndices && std::max(extent.x, extent.z) > 2 * PieceCell) {
            std::map<std::pair<int, int>, std::vector<ModelPart>> cells;
            for (const ModelPart& part : source->parts)
                for (auto& [cell, cut] : MeshCuts::IntoCells(part, PieceCell))
                    cells[cell].push_back(std::move(cut));
            for (auto& [cell, cuts] : cells) {
                std::vector<const ModelPart*> parts;
                for (const ModelPart& cut : cuts) parts.push_back(&cut);
                gpu->pieces.push_back(Piece(parts, model.get()));
            }
        } else {
            std::vector<const ModelPart*> parts;
            for (const ModelPart& part : source->parts) parts.push_back(&part);
            gpu->pieces.push_back(Piece(parts, model.get()));
        }
        const GpuPieces* raw = gpu.get();
        meshes[key] = std::move(gpu);
        return raw;
    }

    // Draws runs of items sharing a mesh, one call a run and mesh part; `accept` picks the
    // instances of each run. A part that faces one way is drawn only for the instances whose
    // view of it is from the front: `viewpoint` is the eye (w 1), or with w 0 the direction
    // toward it (an orthographic view, the sun). The instances of every run go up in one
    // piece; the runs draw nearest first (by their nearest instance to `eye`), so that what is
    // hidden behind them fails the depth test before it is shaded.
    template <class Accept>
    int DrawRuns(const std::vector<Item>& items, bool textured, const glm::vec3& eye,
                 const glm::vec4& viewpoint, Accept accept) {
        instances.clear();
        runs.clear();
        blocks.clear();
        for (size_t start = 0; start < items.size();) {
            size_t end = start;
            while (end < items.size() && items[end].mesh == items[start].mesh &&
                   items[end].materialTexture == items[start].materialTexture)
                ++end;
            Run run{start, instances.size(), 0, INFINITY, blocks.size(), 0};
            const std::vector<GpuPart>& parts = items[start].mesh->parts;
            bool facing = std::any_of(parts.begin(), parts.end(),
                                      [](const GpuPart& p) { return p.facing != glm::vec3(0); });
            seenFrom.clear();
            for (size_t i = start; i < end; ++i) {
                const Item& it = items[i];
                if (!accept(it)) continue;
                PutInstance(instances, it.model, it.color);
                run.nearest = std::min(run.nearest, glm::length(it.centre - eye) - it.radius);
                if (facing) seenFrom.push_back(glm::inverse(it.model) * viewpoint);
            }
            run.count = (instances.size() - run.firstFloat) / InstanceFloats;
            if (run.count == 0) {
                start = end;
                continue;
            }
            for (const GpuPart& part : parts) {
                size_t seeing = run.count;
                if (part.facing != glm::vec3(0))
                    seeing = size_t(
                        std::count_if(seenFrom.begin(), seenFrom.end(),
                                      [&](const glm::vec4& v) { return FacesToward(part, v); }));
                if (seeing == 0) continue;
                if (seeing == run.count) {
                    blocks.push_back({&part, run.firstFloat, run.count});
                    continue;
                }
                // Those that see it, copied after the run's instances.
                size_t first = instances.size();
                for (size_t k = 0; k < run.count; ++k)
                    if (FacesToward(part, seenFrom[k])) {
                        size_t from = run.firstFloat + k * InstanceFloats;
                        for (size_t f = 0; f < size_t(InstanceFloats); ++f) {
                            float v = instances[from + f];
                            instances.push_back(v);
                        }
                    }
                blocks.push_back({&part, first, seeing});
            }
            run.blocks = blocks.size() - run.firstBlock;
            runs.push_back(run);
            start = end;
        }
        if (runs.empty()) return 0;
        size_t offset = PutInstances();
        // Nearest first; with pictures, the plain parts before the pictured ones and those by
        // picture: a software renderer keeps a copy of the pixel stage's state for every change
        // of program or picture, so the draws that share them go together.
        order.clear();
        for (const Run& run : runs)
            for (size_t b = run.firstBlock; b < run.firstBlock + run.blocks; ++b) {
                GLuint picture = 0;
                if (textured) {
                    const GpuPart& part = *blocks[b].part;
                    picture = part.texture ? part.texture : items[run.item].materialTexture;
                    if (picture == white) picture = 0;
                }
                order.push_back({picture, run.nearest, run.item, b});
            }
        std::sort(order.begin(), order.end(), [](const Drawn& a, const Drawn& b) {
            if (a.picture != b.picture) return a.picture < b.picture;
            if (a.nearest != b.nearest) return a.nearest < b.nearest;
            if (a.item != b.item) return a.item < b.item;
            return a.block < b.block;
        });
        int calls = 0;
        const Program* bound = nullptr;
        GLuint boundPicture = ~0u;
        for (const Drawn& d : order) {
            const GpuPart& part = *blocks[d.block].part;
            if (textured) {
                const Program* form = litForms[d.picture ? 1 : 0];
                if (form != bound) gl::UseProgram(form->id);
                bound = form;
                if (d.picture && d.picture != boundPicture) {
                    gl::ActiveTexture(GL_TEXTURE0);
                    gl::BindTexture(GL_TEXTURE_2D, d.picture);
                    boundPicture = d.picture;
                }
            }
            gl::BindVertexArray(part.vao);
            PointInstancesAt(offset + blocks[d.block].firstFloat * sizeof(float));
            gl::DrawElementsInstanced(GL_TRIANGLES, part.count, GL_UNSIGNED_INT, nullptr,
                                      GLsizei(blocks[d.block].count));
            ++calls;
        }
        gl::BindVertexArray(0);
        return calls;
    }

    // Writes `instances` after what this frame wrote before; returns where they start, in
    // bytes.
    size_t PutInstances() {
        gl::BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        if (instanceCursor + instances.size() > instanceCapacity) {
            // Earlier draws of this frame keep the data they were given.
            instanceCapacity = std::max({instanceCapacity * 2, instanceCursor + instances.size(),
                                         size_t(InstanceFloats) * 1024});
            instanceCursor = 0;
            gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCapacity * sizeof(float)), nullptr,
                           GL_DYNAMIC_DRAW);
        }
        size_t offset = instanceCursor * sizeof(float);
        gl::BufferSubData(GL_ARRAY_BUFFER, GLintptr(offset),
                          GLsizeiptr(instances.size() * sizeof(float)), instances.data());
        instanceCursor += instances.size();
        return offset;
    }

    // The bound vertex array's instance attributes read from `offset` of the instance buffer.
    void PointInstancesAt(size_t offset) const {
        gl::BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        auto stride = GLsizei(InstanceFloats * sizeof(float));
        for (GLuint a = 0; a < InstanceAttributes; ++a)
            gl::VertexAttribPointer(
                4 + a, 4, GL_FLOAT, GL_FALSE, stride,
                reinterpret_cast<void*>(offset + size_t(a) * 4 * sizeof(float)));
    }
};

GlMeshPass::GlMeshPass(std::function<unsigned(const std::string&)> texture)
    : _impl(std::make_unique<Impl>()) {
    _impl->texture = std::move(texture);
    for (bool cheap : {false, true})
        for (bool textured : {false, true})
            _impl->lit[cheap][textured] = Link(MeshShaders::LitVertex(cheap, textured).c_str(),
                                               MeshShaders::LitFragment(cheap, textured).c_str(),
                                               std::string("Standard") + (cheap ? " (low)" : "") +
                                                   (textured ? "" : " (vertex colours)"));
    _impl->depth =
        Link(MeshShaders::DepthVertex().c_str(), MeshShaders::DepthFragment, "Hidden/ShadowDepth");
    gl::GenBuffers(1, &_impl->instanceVbo);
}

GlMeshPass::~GlMeshPass() = default;

void GlMeshPass::ForgetRenderers() {
    _impl->known.clear();
    _impl->renderers.clear();
    _impl->listedScene = 0;
    _impl->shadows.Forget();
}

void GlMeshPass::SetCheap(bool cheap) {
    _impl->cheap = cheap;
}

uint64_t GlMeshPass::ViewSignature(const Camera& cam, const glm::mat4& viewProj, float cell,
                                   MeshPart part) const {
    const Impl& r = *_impl;
    Frustum view(viewProj);
    SignatureMix mix;
    float perCell = 1 / std::max(cell, 1e-4f);
    for (const std::vector<Item>* list : {&r.solid, &r.blended})
        for (const Item& it : *list) {
            if (!InPart(part, it.still, list == &r.blended) ||
                !LayerSeen(cam.cullingMask, it.layer) || !view.Touches(it.centre, it.radius))
                continue;
            mix.Add(reinterpret_cast<uintptr_t>(it.mesh));
            mix.Add(it.materialTexture);
            // A turn shows when it moves the mesh's rim by a cell.
            float rim = it.radius * perCell;
            for (int i = 0; i < 3; ++i) {
                mix.AddRounded(it.model[3][i] * perCell);
                mix.AddRounded(glm::normalize(glm::vec3(it.model[0]))[i] * rim);
                mix.AddRounded(glm::normalize(glm::vec3(it.model[2]))[i] * rim);
            }
            for (float c : {it.color.r, it.color.g, it.color.b, it.color.a}) mix.AddRounded(c * 64);
        }
    return mix.value;
}

void GlMeshPass::Collect(Scene& scene) {
    Impl& r = *_impl;
    r.solid.clear();
    r.blended.clear();
    r.instanceCursor = 0;
    if (++r.framesSincePrune >= 600) {
        r.framesSincePrune = 0;
        r.PruneKnown();
    }
    // The list of renderers changes only with the scene's structure.
    if (scene.Serial() != r.listedScene || scene.StructureVersion() != r.listedVersion) {
        scene.FindComponents(r.renderers);
        r.listedScene = scene.Serial();
        r.listedVersion = scene.StructureVersion();
    }
    uint32_t sceneOrder = 0;
    for (MeshRenderer* mr : r.renderers) {
        if (!mr->Enabled()) continue;
        float opacity = std::clamp(mr->opacity, 0.0f, 1.0f);
        Color c = mr->material.color;
        if (c.a <= 0 || opacity <= 0) continue;
        Impl::Known& known = r.KnownOf(*mr);
        const GpuPieces* pieces = known.gpu;
        if (!pieces) continue;
        Item item{nullptr,
                  sceneOrder++,
                  r.texture(mr->material.mainTexture),
                  ModelMatrix(mr->GetTransform()),
                  c,
                  {},
                  0,
                  mr->Node().layer,
                  mr->castShadows,
                  false,
                  false};
        if (opacity < 1) item.color.a *= opacity;
        bool first = !known.drawn;
        bool samePlace = item.model == known.placed;
        bool sameTint = item.color.r == known.tint.r && item.color.g == known.tint.g &&
                        item.color.b == known.tint.b && item.color.a == known.tint.a;
        item.placed = Settled(first, samePlace, known.placedFor, known.moved);
        item.still =
            Settled(first, samePlace && sameTint, known.lookedFor, known.restyled) && item.placed;
        known.drawn = true;
        known.placed = item.model;
        known.tint = item.color;
        float scale =
            std::max({glm::length(glm::vec3(item.model[0])), glm::length(glm::vec3(item.model[1])),
                      glm::length(glm::vec3(item.model[2]))});
        for (const auto& piece : pieces->pieces) {
            item.mesh = piece.get();
            item.centre = glm::vec3(item.model * glm::vec4(piece->centre, 1));
            item.radius = piece->radius * scale;
            (opacity < 1 ? r.blended : r.solid).push_back(item);
        }
    }
    // Runs of one mesh draw in one call; the order inside a run is the scene's.
    std::sort(r.solid.begin(), r.solid.end(), [](const Item& a, const Item& b) {
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        if (a.materialTexture != b.materialTexture) return a.materialTexture < b.materialTexture;
        return a.sceneOrder < b.sceneOrder;
    });
}

int GlMeshPass::DrawShadows(const Camera& cam, const SceneLight& light, int mapSize) {
    Impl& r = *_impl;
    GlShadowMaps& maps = r.shadows;
    maps.Place(cam, light, std::max(mapSize, 256), light.groundHeight);
    gl::Disable(GL_BLEND);
    gl::Enable(GL_DEPTH_TEST);
    gl::Enable(GL_POLYGON_OFFSET_FILL);
    gl::PolygonOffset(1.5f, 3.0f);
    gl::UseProgram(r.depth.id);
    gl::UniformMatrix4fv(r.depth.U("uLightViewProj"), 1, GL_FALSE, glm::value_ptr(maps.ViewProj()));
    Frustum box(maps.ViewProj());
    float texel = maps.Texel();  // smaller casters leave no readable shadow
    auto casts = [&](const Item& it) {
        return it.casts && it.radius >= texel && box.Touches(it.centre, it.radius);
    };
    glm::vec3 toward =
        -glm::normalize(glm::vec3(light.direction.x, light.direction.y, light.direction.z));
    // Nearest to the light first, so that what they hide fails the depth test.
    Vec3 eye = cam.GetTransform().Position();
    glm::vec3 sun = glm::vec3(eye.x, eye.y, eye.z) + toward * 1000.0f;
    int calls = 0;

    // The still casters: drawn only when they or the box changed. A see-through mesh casts the
    // shadow of its shape: the see-through look is the camera's (a building faded while the bike
    // is behind it), not the world's, so fading neither takes the shadow away nor redraws the map.
    // (Summed over the casters, so that one moving from the solid list to the see-through one
    // leaves it the same.)
    uint64_t signature = 0;
    for (const std::vector<Item>* list : {&r.solid, &r.blended})
        for (const Item& it : *list) {
            if (!it.placed || !casts(it)) continue;
            SignatureMix mix;
            mix.Add(reinterpret_cast<uintptr_t>(it.mesh));
            const float* m = glm::value_ptr(it.model);
            for (int i = 0; i < 16; ++i) {
                uint32_t bits;
                std::memcpy(&bits, &m[i], sizeof bits);
                mix.Add(bits);
            }
            signature += mix.value;
        }
    bool redrawn = maps.StillDue(signature);
    r.stillDrawn = redrawn;
    if (redrawn) {
        maps.BeginStill();
        for (const std::vector<Item>* list : {&r.solid, &r.blended})
            calls += r.DrawRuns(*list, false, sun, glm::vec4(toward, 0),
                                [&](const Item& it) { return it.placed && casts(it); });
    }
    // The moving ones, over the still map, every frame.
    maps.BeginMoving(redrawn);
    for (const std::vector<Item>* list : {&r.solid, &r.blended})
        calls += r.DrawRuns(*list, false, sun, glm::vec4(toward, 0), [&](const Item& it) {
            if (it.placed || !casts(it)) return false;
            maps.Cover(it.centre, it.radius);
            return true;
        });
    gl::Disable(GL_POLYGON_OFFSET_FILL);
    return calls;
}

bool GlMeshPass::StillShadowsDrawn() const {
    return _impl->stillDrawn;
}

int GlMeshPass::Draw(const Camera& cam, const glm::mat4& viewProj, const SceneLight& light,
                     bool shadows, MeshPart part) {
    Impl& r = *_impl;
    // Views without shadows and fog (the map) look the same with the cheap program.
    bool useShadows = shadows && r.shadows.Ready();
    bool cheap = r.cheap || (!useShadows && cam.orthographic);
    r.litForms[0] = &r.lit[cheap][0];
    r.litForms[1] = &r.lit[cheap][1];
    r.white = r.texture(std::string());
    glm::vec3 toLight =
        -glm::normalize(glm::vec3(light.direction.x, light.direction.y, light.direction.z));
    Vec3 eye = cam.GetTransform().Position();
    const Color& fog = cam.backgroundColor;
    // Both forms take the same settings: runs switch between them by their picture.
    for (Program* form : r.litForms) {
        Program& p = *form;
        gl::UseProgram(p.id);
        gl::UniformMatrix4fv(p.U("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
        gl::UniformMatrix4fv(p.U("uLightViewProj"), 1, GL_FALSE,
                             glm::value_ptr(r.shadows.ViewProj()));
        gl::Uniform3f(p.U("uToLight"), toLight.x, toLight.y, toLight.z);
        gl::Uniform3f(p.U("uLightColor"), light.color.r, light.color.g, light.color.b);
        gl::Uniform3f(p.U("uSky"), light.sky.r, light.sky.g, light.sky.b);
        gl::Uniform3f(p.U("uGround"), light.ground.r, light.ground.g, light.ground.b);
        gl::Uniform3f(p.U("uEye"), eye.x, eye.y, eye.z);
        gl::Uniform3f(p.U("uFogColor"), fog.r, fog.g, fog.b);
        gl::Uniform1f(p.U("uFogDensity"), cam.orthographic ? 0.0f : light.fogDensity);
        gl::Uniform1i(p.U("uShadows"), useShadows ? 1 : 0);
        gl::Uniform1f(p.U("uShadowStrength"), light.shadowStrength);
        gl::Uniform1i(p.U("uTexture"), 0);
        gl::Uniform1i(p.U("uShadowMap"), 1);
        gl::Uniform1f(p.U("uAlphaCut"), 0.5f);
    }
    gl::ActiveTexture(GL_TEXTURE1);
    gl::BindTexture(GL_TEXTURE_2D, useShadows ? r.shadows.Shadow().texture : 0);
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
    // Where the view is from: the eye, or toward an orthographic camera from afar.
    Vec3 back = cam.GetTransform().Forward() * -1.0f;
    glm::vec4 viewpoint = cam.orthographic ? glm::vec4(back.x, back.y, back.z, 0) : glm::vec4(e, 1);
    int calls = r.DrawRuns(r.solid, true, e, viewpoint, [&](const Item& it) {
        return InPart(part, it.still, false) && sees(it);
    });

    // See-through meshes: blended over the solid picture, farthest first, one at a time.
    if (!r.blended.empty() && part != MeshPart::Still) {
        auto& order = r.blendOrder;
        order.clear();
        for (const Item& it : r.blended)
            if (sees(it)) order.emplace_back(glm::length(it.centre - e), &it);
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
            if (a.first != b.first) return a.first > b.first;
            return a.second->sceneOrder < b.second->sceneOrder;
        });
        gl::Enable(GL_BLEND);
        gl::DepthMask(GL_FALSE);
        Program& p = *r.litForms[1];
        gl::UseProgram(p.id);
        gl::Uniform1f(p.U("uAlphaCut"), 0.004f);
        auto& one = r.one;
        for (auto& [d, it] : order) {
            one.assign(1, *it);
            calls += r.DrawRuns(one, true, e, viewpoint, [](const Item&) { return true; });
        }
        gl::DepthMask(GL_TRUE);
        gl::Disable(GL_BLEND);
        gl::UseProgram(p.id);
        gl::Uniform1f(p.U("uAlphaCut"), 0.5f);
    }
    gl::ActiveTexture(GL_TEXTURE1);
    gl::BindTexture(GL_TEXTURE_2D, 0);
    gl::ActiveTexture(GL_TEXTURE0);
    return calls;
}

int GlMeshPass::DrawShape(const MeshRenderer& mr) {
    Impl& r = *_impl;
    const GpuPieces* mesh = r.MeshOf(mr);
    if (!mesh) return 0;
    r.instances.clear();
    PutInstance(r.instances, ModelMatrix(mr.GetTransform()), Color{1, 1, 1, 1});
    size_t offset = r.PutInstances();
    int calls = 0;
    for (const auto& piece : mesh->pieces)
        for (const GpuPart& part : piece->parts) {
            gl::BindVertexArray(part.vao);
            r.PointInstancesAt(offset);
            gl::DrawElementsInstanced(GL_TRIANGLES, part.count, GL_UNSIGNED_INT, nullptr, 1);
            ++calls;
        }
    gl::BindVertexArray(0);
    return calls;
}

bool GlMeshPass::WorldBounds(const MeshRenderer& mr, Vec3& centre, float& radius) {
    const GpuPieces* mesh = _impl->MeshOf(mr);
    if (!mesh || mesh->pieces.empty()) return false;
    glm::mat4 model = ModelMatrix(mr.GetTransform());
    float scale = std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                            glm::length(glm::vec3(model[2]))});
    // One sphere round the pieces' spheres.
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (const auto& piece : mesh->pieces) {
        lo = glm::min(lo, piece->centre - glm::vec3(piece->radius));
        hi = glm::max(hi, piece->centre + glm::vec3(piece->radius));
    }
    glm::vec3 c = glm::vec3(model * glm::vec4((lo + hi) * 0.5f, 1));
    centre = {c.x, c.y, c.z};
    radius = glm::length(hi - lo) * 0.5f * scale;
    return true;
}

void GlMeshPass::Upload(const MeshRenderer& mr) {
    _impl->Mesh(mr);
}
