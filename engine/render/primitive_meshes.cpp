// Geometry of the built-in primitives: unit cube, sphere of radius 0.5, capsule of height 2,
// a 10 x 10 plane facing +y and a 1 x 1 quad facing -z.
#include "engine/render/primitive_meshes.h"

#include <cmath>
#include <map>
#include <string>

namespace {

// Builds a few fixed shapes as indexed triangles and hands them out by name. Each shape fills one
// ModelPart with white vertices, which Bounded measures and moves into a ModelMesh. The first call
// of Find builds them all into a static map, so later calls only look up. A face appends its own
// four corners, so cube faces share no vertices and keep flat normals.
void Face(ModelPart& p, Vec3 n, Vec3 a, Vec3 b) {
    // The face centred at n/2, spanned by a and b (each of length 1).
    auto base = uint32_t(p.vertices.size());
    Vec3 c = n * 0.5f;
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    for (auto& k : corners)
        p.vertices.push_back(
            {c + a * k[0] + b * k[1], n, {k[0] + 0.5f, k[1] + 0.5f}, {1, 1, 1, 1}});
    // Offset by the vertices already there: the second face has base 4 and adds 4, 5, 6, 6, 7, 4.
    p.indices.insert(p.indices.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
}

ModelMesh Bounded(std::string name, ModelPart part) {
    ModelMesh m;
    m.name = std::move(name);
    // Starting from a real vertex keeps the origin from widening the box; the part must hold at
    // least one vertex.
    m.boundsMin = m.boundsMax = part.vertices.front().position;
    for (auto& v : part.vertices) {
        m.boundsMin = {std::min(m.boundsMin.x, v.position.x), std::min(m.boundsMin.y, v.position.y),
                       std::min(m.boundsMin.z, v.position.z)};
        m.boundsMax = {std::max(m.boundsMax.x, v.position.x), std::max(m.boundsMax.y, v.position.y),
                       std::max(m.boundsMax.z, v.position.z)};
    }
    m.parts.push_back(std::move(part));
    return m;
}

ModelMesh Cube() {
    ModelPart p;
    Face(p, {1, 0, 0}, {0, 0, -1}, {0, 1, 0});
    Face(p, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0});
    Face(p, {0, 1, 0}, {1, 0, 0}, {0, 0, -1});
    Face(p, {0, -1, 0}, {1, 0, 0}, {0, 0, 1});
    Face(p, {0, 0, 1}, {1, 0, 0}, {0, 1, 0});
    Face(p, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0});
    return Bounded("cube", std::move(p));
}

// With `stretch` the upper half is raised and the lower half lowered by it (a capsule of
// height 1 + 2 * stretch).
ModelMesh Sphere(const char* name, float stretch) {
    const int rings = 16, segments = 24;
    ModelPart p;
    for (int r = 0; r <= rings; ++r) {
        float phi = float(M_PI) * float(r) / rings;  // from the top
        // One column more than there are segments, so the seam has vertices with u = 1 beside
        // those with u = 0.
        for (int s = 0; s <= segments; ++s) {
            float theta = 2 * float(M_PI) * float(s) / segments;
            Vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
            Vec3 pos = n * 0.5f;
            // A stretch of 0.5 moves the poles from 0.5 and -0.5 to 1 and -1; the normals stay
            // those of the sphere.
            pos.y += n.y > 0 ? stretch : n.y < 0 ? -stretch : 0;
            p.vertices.push_back(
                {pos, n, {float(s) / segments, 1 - float(r) / rings}, {1, 1, 1, 1}});
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // b lies one ring below a: with 25 vertices a ring, r = 1 and s = 2 give a = 27 and b
            // = 52.
            auto a = uint32_t(r * (segments + 1) + s), b = a + uint32_t(segments + 1);
            p.indices.insert(p.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    return Bounded(name, std::move(p));
}

ModelMesh Plane(const char* name, float size, Vec3 normal, Vec3 a, Vec3 b) {
    ModelPart p;
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    for (auto& k : corners)
        p.vertices.push_back(
            {(a * k[0] + b * k[1]) * size, normal, {k[0] + 0.5f, k[1] + 0.5f}, {1, 1, 1, 1}});
    p.indices = {0, 1, 2, 2, 3, 0};
    return Bounded(name, std::move(p));
}

}  // namespace

namespace PrimitiveMeshes {
const ModelMesh* Find(std::string_view name) {
    // Const and kept until the program exits, so returned pointers stay valid; std::less<> allows
    // lookup by string_view without building a string.
    static const std::map<std::string, ModelMesh, std::less<>> all = [] {
        std::map<std::string, ModelMesh, std::less<>> m;
        m.emplace("cube", Cube());
        m.emplace("sphere", Sphere("sphere", 0));
        m.emplace("capsule", Sphere("capsule", 0.5f));
        m.emplace("plane", Plane("plane", 10, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}));
        m.emplace("quad", Plane("quad", 1, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}));
        return m;
    }();
    auto it = all.find(name);
    return it == all.end() ? nullptr : &it->second;
}
}  // namespace PrimitiveMeshes
