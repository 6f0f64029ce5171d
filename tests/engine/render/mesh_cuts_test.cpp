// Cutting a part by the way its triangles face: layers of one direction apart from each other,
// small ones with the rest, and every triangle kept once with its corners in order.
#include "engine/render/mesh_cuts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

using Triangle = std::array<Vec3, 3>;

// `n` x `n` quads (two triangles each) of a square of side 1 centred at `centre`, facing `normal`
// (an axis); `u` and `v` span the square.
void AddGrid(ModelPart& part, Vec3 centre, Vec3 normal, Vec3 u, Vec3 v, int n) {
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            auto at = [&](float a, float b) {
                return centre + u * (a / float(n) - 0.5f) + v * (b / float(n) - 0.5f);
            };
            auto base = uint32_t(part.vertices.size());
            for (auto [a, b] : {std::pair{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}})
                part.vertices.push_back({at(float(a), float(b)), normal, {0, 0}, {1, 1, 1, 1}});
            for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) part.indices.push_back(base + k);
        }
}

std::vector<Triangle> Triangles(const ModelPart& part) {
    std::vector<Triangle> out;
    for (size_t t = 0; t + 2 < part.indices.size(); t += 3)
        out.push_back({part.vertices[part.indices[t]].position,
                       part.vertices[part.indices[t + 1]].position,
                       part.vertices[part.indices[t + 2]].position});
    return out;
}

bool Less(const Triangle& a, const Triangle& b) {
    auto key = [](const Triangle& t) {
        std::array<float, 9> k{};
        for (size_t i = 0; i < 3; ++i) {
            k[i * 3] = t[i].x;
            k[i * 3 + 1] = t[i].y;
            k[i * 3 + 2] = t[i].z;
        }
        return k;
    };
    return key(a) < key(b);
}

TEST(MeshCuts, FacingSplitsLayersOfOneDirectionAndKeepsEveryTriangleOnce) {
    ModelPart part;
    Vec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    AddGrid(part, {0, 0, 0.5f}, z, x, y, 4);          // a wall facing +z: 32 triangles
    AddGrid(part, {0, 0, 0.51f}, z, x, y, 3);         // windows on it, in the same layer
    AddGrid(part, {0, 0, -0.45f}, z, x, y, 4);        // the inner side of the far parapet: a layer
    AddGrid(part, {0.5f, 0, 0}, x, y, z, 1);          // two triangles facing +x: too few alone
    AddGrid(part, {0, 0.5f, 0}, y * -1.0f, x, z, 4);  // facing down
    // A slanted face, whose normal is no axis.
    Vec3 slant{0.6f, 0.8f, 0};
    auto base = uint32_t(part.vertices.size());
    for (Vec3 p : {Vec3{0, 1, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 1}})
        part.vertices.push_back({p, slant, {0, 0}, {1, 1, 1, 1}});
    for (uint32_t k : {0u, 1u, 2u}) part.indices.push_back(base + k);

    std::vector<MeshCuts::Facing> cut = MeshCuts::ByFacing(part);
    struct Expected {
        Vec3 normal;
        size_t triangles;
    };
    // By direction (+x, -x, +y, -y, +z, -z), a direction's layers from the back; the rest last.
    std::vector<Expected> expected = {{y * -1.0f, 32}, {z, 32}, {z, 32 + 18}, {{0, 0, 0}, 2 + 1}};
    ASSERT_EQ(cut.size(), expected.size());
    std::vector<Triangle> all;
    for (size_t i = 0; i < cut.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cut[i].part.indices.size() / 3, expected[i].triangles);
        EXPECT_LT((cut[i].normal - expected[i].normal).Length(), 1e-6f);
        // Every triangle's normal is its layer's (the rest: whatever they had).
        if (expected[i].normal.Length() > 0) {
            for (const ModelVertex& v : cut[i].part.vertices)
                EXPECT_LT((v.normal - expected[i].normal).Length(), 1e-6f);
        }
        std::vector<Triangle> t = Triangles(cut[i].part);
        all.insert(all.end(), t.begin(), t.end());
    }
    std::vector<Triangle> before = Triangles(part);
    std::sort(before.begin(), before.end(), Less);
    std::sort(all.begin(), all.end(), Less);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), all.begin(), all.end()));
}

}  // namespace
