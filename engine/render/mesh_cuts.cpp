// Cutting a model's part by cells of a grid and by the way its triangles face.
#include "engine/render/mesh_cuts.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <unordered_map>

namespace MeshCuts {

std::map<std::pair<int, int>, ModelPart> IntoCells(const ModelPart& part, float cell) {
    std::map<std::pair<int, int>, ModelPart> cells;
    std::map<std::pair<int, int>, std::unordered_map<uint32_t, uint32_t>> remaps;
    for (size_t t = 0; t + 2 < part.indices.size(); t += 3) {
        Vec3 c{0, 0, 0};
        for (size_t k = 0; k < 3; ++k) c = c + part.vertices[part.indices[t + k]].position;
        std::pair<int, int> key{int(std::floor(c.x / 3 / cell)), int(std::floor(c.z / 3 / cell))};
        ModelPart& out = cells[key];
        out.texture = part.texture;
        auto& remap = remaps[key];
        for (size_t k = 0; k < 3; ++k) {
            uint32_t from = part.indices[t + k];
            auto [at, added] = remap.emplace(from, uint32_t(out.vertices.size()));
            if (added) out.vertices.push_back(part.vertices[from]);
            out.indices.push_back(at->second);
        }
    }
    return cells;
}

namespace {
// A software renderer shades every vertex of a draw, facing the eye or not, and each draw costs
// a little of its own: a layer of fewer vertices than this is not worth one.
constexpr size_t LeastFacingVertices = 48;
constexpr float LayerDepth = 0.02f;  // of the part's size: planes this close form one layer
}  // namespace

std::vector<Facing> ByFacing(const ModelPart& part) {
    static const glm::vec3 Axes[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                      {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    size_t triangles = part.indices.size() / 3;
    auto corner = [&](size_t t, size_t k) {
        const Vec3& p = part.vertices[part.indices[t * 3 + k]].position;
        return glm::vec3(p.x, p.y, p.z);
    };
    auto axisOf = [&](size_t t) {
        glm::vec3 n(0);
        for (size_t k = 0; k < 3; ++k) {
            const Vec3& v = part.vertices[part.indices[t * 3 + k]].normal;
            glm::vec3 m(v.x, v.y, v.z);
            if (k > 0 && glm::length(m - n) > 1e-4f) return 6;
            n = m;
        }
        for (int a = 0; a < 6; ++a)
            if (glm::dot(n, Axes[a]) > 0.9999f) return a;
        return 6;
    };
    glm::vec3 lo(INFINITY), hi(-INFINITY);
    for (const ModelVertex& v : part.vertices) {
        lo = glm::min(lo, glm::vec3(v.position.x, v.position.y, v.position.z));
        hi = glm::max(hi, glm::vec3(v.position.x, v.position.y, v.position.z));
    }
    float depth = LayerDepth * std::max(glm::length(hi - lo), 1e-6f);
    // Each triangle's group: its direction's layers in order of their planes, then the rest.
    std::vector<std::pair<float, size_t>> byPlane[6];
    std::vector<size_t> rest;
    for (size_t t = 0; t < triangles; ++t) {
        int a = axisOf(t);
        if (a < 6)
            byPlane[a].emplace_back(glm::dot(Axes[a], corner(t, 0)), t);
        else
            rest.push_back(t);
    }
    std::vector<Facing> out;
    auto add = [&](const glm::vec3& normal, const std::vector<size_t>& tris) {
        Facing f;
        f.normal = {normal.x, normal.y, normal.z};
        f.part.texture = part.texture;
        std::unordered_map<uint32_t, uint32_t> remap;
        for (size_t t : tris)
            for (size_t k = 0; k < 3; ++k) {
                uint32_t from = part.indices[t * 3 + k];
                auto [at, added] = remap.emplace(from, uint32_t(f.part.vertices.size()));
                if (added) f.part.vertices.push_back(part.vertices[from]);
                f.part.indices.push_back(at->second);
            }
        out.push_back(std::move(f));
    };
    std::vector<size_t> layer;
    for (int a = 0; a < 6; ++a) {
        std::sort(byPlane[a].begin(), byPlane[a].end());
        for (size_t i = 0; i < byPlane[a].size();) {
            layer.clear();
            size_t j = i;
            for (; j < byPlane[a].size() && byPlane[a][j].first - byPlane[a][i].first <= depth; ++j)
                layer.push_back(byPlane[a][j].second);
            if (layer.size() * 3 < LeastFacingVertices)
                rest.insert(rest.end(), layer.begin(), layer.end());
            else
                add(Axes[a], layer);
            i = j;
        }
    }
    if (!rest.empty()) {
        std::sort(rest.begin(), rest.end());  // the part's own order
        add(glm::vec3(0), rest);
    }
    return out;
}

}  // namespace MeshCuts
