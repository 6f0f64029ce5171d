// The glTF loader: a good model read with its hierarchy flattened and its picture decoded, and
// broken files refused with a message naming the file and what is wrong.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/render/model.h"
#include "tests/temp_dir.h"

namespace {

using nlohmann::json;

// A file that cannot be opened yields an empty vector, with no error of its own.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Appends the lowest byte first whatever the host's byte order, as glTF binary wants: 12 becomes
// 12, 0, 0, 0.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// A glTF binary: header, JSON chunk, BIN chunk.
std::vector<uint8_t> Pack(const json& doc, std::vector<uint8_t> bin) {
    // Both chunks are padded to a multiple of four before any length is written, because the chunk
    // lengths and the total count the padding. The JSON is padded with spaces so that it still
    // parses.
    std::string text = doc.dump();
    while (text.size() % 4) text += ' ';
    while (bin.size() % 4) bin.push_back(0);
    std::vector<uint8_t> out;
    out.insert(out.end(), {'g', 'l', 'T', 'F'});
    Put32(out, 2);
    // The total covers the 12 header bytes and, ahead of each chunk, 8 bytes of length and type.
    // With 1000 bytes of text and 100 of binary it is 12 + 8 + 1000 + 8 + 100 = 1128.
    Put32(out, uint32_t(12 + 8 + text.size() + 8 + bin.size()));
    Put32(out, uint32_t(text.size()));
    out.insert(out.end(), {'J', 'S', 'O', 'N'});
    out.insert(out.end(), text.begin(), text.end());
    Put32(out, uint32_t(bin.size()));
    out.insert(out.end(), {'B', 'I', 'N', 0});
    out.insert(out.end(), bin.begin(), bin.end());
    return out;
}

// One textured, vertex-coloured triangle under a moved node, its picture embedded.
struct Triangle {
    // Tests may alter doc or bin after construction; Bytes() packs whatever they hold at that
    // moment, so a case can put a single fault into an otherwise good file.
    json doc;
    std::vector<uint8_t> bin;
    size_t indexOffset = 0;  // where the three 16-bit indices sit in `bin`
    size_t imageOffset = 0, imageLength = 0;

    Triangle() {
        // Appends an array and returns the offset where it starts, then pads so that the next one
        // starts on a multiple of four. The positions land at 0, colours at 36, uvs at 48 and
        // indices at 72; the 6 index bytes are padded from 78 to 80, where the picture begins.
        auto add = [&](const void* p, size_t n) {
            size_t at = bin.size();
            bin.insert(bin.end(), static_cast<const uint8_t*>(p),
                       static_cast<const uint8_t*>(p) + n);
            while (bin.size() % 4) bin.push_back(0);
            return at;
        };
        const float pos[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        // White, red and green, one RGBA colour per vertex; the different colours let the test
        // tell which vertex it is reading.
        const uint8_t col[12] = {255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255};
        const float uv[6] = {0, 0, 1, 0, 0, 1};
        const uint16_t idx[3] = {0, 1, 2};
        std::vector<uint8_t> png = ReadFile(TARVO_ASSETS_DIR "/sprites/white.png");
        size_t p = add(pos, sizeof pos), c = add(col, sizeof col), u = add(uv, sizeof uv);
        indexOffset = add(idx, sizeof idx);
        imageOffset = add(png.data(), png.size());
        imageLength = png.size();
        // Accessors 0 to 3 read buffer views 0 to 3, in the order the arrays were added above, and
        // the image takes view 4. Adding an array in between means renumbering these references.
        // View lengths are the unpadded sizes.
        doc = {
            {"asset", {{"version", "2.0"}}},
            {"scene", 0},
            {"scenes", {{{"nodes", {0}}}}},
            {"nodes",
             {{{"name", "Holder"}, {"translation", {10, 0, 0}}, {"children", {1}}},
              {{"name", "Tri"}, {"mesh", 0}, {"scale", {2, 2, 2}}}}},
            {"meshes",
             {{{"name", "tri"},
               {"primitives",
                {{{"attributes", {{"POSITION", 0}, {"COLOR_0", 1}, {"TEXCOORD_0", 2}}},
                  {"indices", 3},
                  {"material", 0}}}}}}},
            {"materials",
             {{{"pbrMetallicRoughness",
                {{"baseColorFactor", {1, 0.5, 1, 1}}, {"baseColorTexture", {{"index", 0}}}}}}}},
            {"textures", {{{"source", 0}}}},
            {"images", {{{"bufferView", 4}, {"mimeType", "image/png"}}}},
            {"accessors",
             {{{"bufferView", 0},
               {"componentType", 5126},
               {"count", 3},
               {"type", "VEC3"},
               {"min", {0, 0, 0}},
               {"max", {1, 1, 0}}},
              {{"bufferView", 1},
               {"componentType", 5121},
               {"normalized", true},
               {"count", 3},
               {"type", "VEC4"}},
              {{"bufferView", 2}, {"componentType", 5126}, {"count", 3}, {"type", "VEC2"}},
              {{"bufferView", 3}, {"componentType", 5123}, {"count", 3}, {"type", "SCALAR"}}}},
            {"bufferViews",
             {{{"buffer", 0}, {"byteOffset", p}, {"byteLength", sizeof pos}},
              {{"buffer", 0}, {"byteOffset", c}, {"byteLength", sizeof col}},
              {{"buffer", 0}, {"byteOffset", u}, {"byteLength", sizeof uv}},
              {{"buffer", 0}, {"byteOffset", indexOffset}, {"byteLength", sizeof idx}},
              {{"buffer", 0}, {"byteOffset", imageOffset}, {"byteLength", imageLength}}}},
            {"buffers", {{{"byteLength", bin.size()}}}},
        };
    }
    std::vector<uint8_t> Bytes() const { return Pack(doc, bin); }
};

TEST(ModelLoader, ReadsATexturedTriangleWithItsHierarchyFlattened) {
    std::string error;
    auto model = Model::FromBytes(Triangle().Bytes(), "tri.glb", &error);
    ASSERT_NE(model, nullptr) << error;
    const ModelMesh* mesh = model->FindMesh("Tri");  // named after the node, not the mesh
    ASSERT_NE(mesh, nullptr) << model->MeshNames();
    ASSERT_EQ(mesh->parts.size(), 1u);
    const ModelPart& part = mesh->parts[0];
    ASSERT_EQ(part.vertices.size(), 3u);
    EXPECT_EQ(part.indices, (std::vector<uint32_t>{0, 1, 2}));
    // The parent's move and the node's scale are applied to the vertices.
    EXPECT_FLOAT_EQ(part.vertices[1].position.x, 12);
    // The node's scale comes first and the parent's move second: x of vertex 1 is 1 * 2 + 10 = 12,
    // where the other order would give 22. Holder moves only along x, so y of vertex 2 is just 1 *
    // 2.
    EXPECT_FLOAT_EQ(part.vertices[2].position.y, 2);
    // The bounds are those of the moved vertices, not the min and max written in the accessor.
    EXPECT_FLOAT_EQ(mesh->boundsMax.x, 12);
    // Vertex colour times the material's base colour.
    EXPECT_FLOAT_EQ(part.vertices[1].color.r, 1);
    // Vertex 2 is pure green and the base colour's green is 0.5, so 1 * 0.5; vertex 1 has no
    // green, so the factor leaves it at 0.
    EXPECT_FLOAT_EQ(part.vertices[2].color.g, 0.5f);
    EXPECT_FLOAT_EQ(part.vertices[1].color.g, 0);
    // Normals made from the faces when the file has none.
    EXPECT_NEAR(part.vertices[0].normal.z, 1, 1e-5);
    // v counted from the bottom, as our textures are stored.
    EXPECT_FLOAT_EQ(part.vertices[2].uv.y, 0);
    // The part refers to its picture by index into the model's textures, so both asserts must hold
    // before the element is read.
    ASSERT_EQ(part.texture, 0);
    ASSERT_EQ(model->textures.size(), 1u);
    EXPECT_GT(model->textures[0]->width, 0);
}

// What a scene's check reads of a model: the outline refuses what its header and JSON show.
std::string OutlineError(const std::vector<uint8_t>& bytes) {
    std::string error;
    auto outline = ModelOutline::FromBytes(bytes.data(), bytes.size(), "models/bad.glb", &error);
    return outline ? "read: " + outline->MeshNames() : error;
}

TEST(ModelLoader, RefusesBrokenFilesNamingTheFileAndTheFault) {
    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>()> bytes;
        const char* expected;
        // Whether the fault shows in the header and JSON chunk, so that the outline a scene's
        // check reads refuses the file too (the others surface when the model is loaded whole).
        bool inTheOutline = false;
    };
    std::vector<Case> cases = {
        {"truncated",
         [] {
             auto b = Triangle().Bytes();
             b.resize(b.size() - 40);
             return b;
         },
         "truncated", true},
        {"cut inside the header",
         [] {
             return std::vector<uint8_t>{'g', 'l', 'T', 'F', 2};
         },
         "truncated", true},
        {"wrong magic",
         [] {
             auto b = Triangle().Bytes();
             b[0] = 'X';
             return b;
         },
         "wrong magic", true},
        {"a model as JSON text, not binary",
         [] {
             std::string t = Triangle().doc.dump();
             return std::vector<uint8_t>(t.begin(), t.end());
         },
         "wrong magic", true},
        {"index out of range",
         [] {
             Triangle t;
             t.bin[t.indexOffset + 2] = 7;  // the second index names vertex 7 of 3
             return t.Bytes();
         },
         "index 7 at 1 is out of range"},
        {"accessor out of range",
         [] {
             Triangle t;
             t.doc["meshes"][0]["primitives"][0]["indices"] = 9;
             return t.Bytes();
         },
         "accessor out of bounds"},
        {"accessor past its buffer view",
         [] {
             Triangle t;
             t.doc["accessors"][0]["count"] = 40;
             return t.Bytes();
         },
         "runs past"},
        {"node naming a missing mesh",
         [] {
             Triangle t;
             t.doc["nodes"][1]["mesh"] = 4;
             return t.Bytes();
         },
         "mesh 4", true},
        {"texture that is no picture",
         [] {
             Triangle t;
             std::memcpy(&t.bin[t.imageOffset], "this is not a picture", 21);
             return t.Bytes();
         },
         "not a picture"},
        {"image whose buffer view runs past its buffer",
         [] {
             Triangle t;
             t.doc["bufferViews"][4]["byteLength"] = t.imageLength + 400;
             return t.Bytes();
         },
         "image 0 runs past the end of its buffer"},
        {"external buffer",
         [] {
             Triangle t;
             t.doc["buffers"][0]["uri"] = "../../secret.bin";
             return t.Bytes();
         },
         "buffer 0 names a URI", true},
        {"external image",
         [] {
             Triangle t;
             t.doc["images"][0].erase("bufferView");
             t.doc["images"][0]["uri"] = "/etc/hostname";
             return t.Bytes();
         },
         "image 0 names a URI", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_EQ(Model::FromBytes(c.bytes(), "models/bad.glb", &error), nullptr);
        EXPECT_EQ(error.rfind("model: models/bad.glb: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        if (c.inTheOutline) {
            EXPECT_EQ(OutlineError(c.bytes()), error);
        }
    }
}

// The hierarchy must be a forest; each case names the node at fault. The first is the chain
// that used to take hours: node i lists node i + 1 twice, 40 levels deep, a mesh on each.
TEST(ModelLoader, RefusesAHierarchyThatIsNotAForest) {
    struct Case {
        const char* what;
        std::function<void(json&)> edit;  // on the Triangle's nodes (0 holds 1)
        const char* expected;
    };
    std::vector<Case> cases = {
        {"a chain of doubled children",
         [](json& doc) {
             json nodes = json::array();
             for (int i = 0; i < 40; ++i)
                 nodes.push_back({{"mesh", 0}, {"children", {i + 1, i + 1}}});
             nodes.push_back({{"mesh", 0}});
             doc["nodes"] = nodes;
         },
         "node 1 is a child of node 0 twice"},
        {"two parents",
         [](json& doc) {
             doc["nodes"].push_back({{"name", "Other"}, {"children", {1}}});
             doc["scenes"][0]["nodes"] = {0, 2};
         },
         "node 1 has two parents, node 0 and node 2"},
        {"a root that is also a child",
         [](json& doc) {
             doc["scenes"][0]["nodes"] = {0, 1};
         },
         "node 1 is a root of the scene and also a child of node 0"},
        {"a root listed twice",
         [](json& doc) {
             doc["scenes"][0]["nodes"] = {0, 0};
         },
         "node 0 is a root of the scene twice"},
        {"a node that is its own child", [](json& doc) { doc["nodes"][1]["children"] = {1}; },
         "node 1 has two parents, node 0 and node 1"},
        {"a cycle back to the root", [](json& doc) { doc["nodes"][1]["children"] = {0}; },
         "node 0 is a root of the scene and also a child of node 1"},
        {"a child out of range", [](json& doc) { doc["nodes"][1]["children"] = {5}; },
         "node 1 names child 5, out of range (the model has 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Triangle t;
        c.edit(t.doc);
        std::string error;
        EXPECT_EQ(Model::FromBytes(t.Bytes(), "models/bad.glb", &error), nullptr);
        EXPECT_EQ(error, std::string("model: models/bad.glb: ") + c.expected);
        EXPECT_EQ(OutlineError(t.Bytes()), error);
    }
    // A plain tree with several roots still reads.
    Triangle t;
    t.doc["nodes"].push_back({{"name", "Second"}, {"mesh", 0}});
    t.doc["scenes"][0]["nodes"] = {0, 2};
    std::string error;
    auto model = Model::FromBytes(t.Bytes(), "models/two.glb", &error);
    ASSERT_NE(model, nullptr) << error;
    EXPECT_NE(model->FindMesh("Second"), nullptr);
}

// A small mesh named by many nodes is copied once per node: the totals over the whole model
// are capped, vertices and indices alike, before anything past the cap is appended.
TEST(ModelLoader, RefusesAModelWhoseCopiedMeshesPassTheTotals) {
    struct Case {
        const char* what;
        size_t vertices, indices;  // of the one mesh, which every node names
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"vertices", 3 * 21846, 0, "vertices"},
        {"indices", 3, 3 << 16, "indices"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bin(c.vertices * 12, 0);  // every position at the origin
        size_t indexAt = bin.size();
        for (size_t i = 0; i < c.indices; ++i) bin.push_back(uint8_t(i % 3));
        while (bin.size() % 4) bin.push_back(0);
        json prim = {{"attributes", {{"POSITION", 0}}}};
        json accessors = {
            {{"bufferView", 0}, {"componentType", 5126}, {"count", c.vertices}, {"type", "VEC3"}}};
        json views = {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", c.vertices * 12}}};
        if (c.indices) {
            prim["indices"] = 1;
            accessors.push_back({{"bufferView", 1},
                                 {"componentType", 5121},
                                 {"count", c.indices},
                                 {"type", "SCALAR"}});
            views.push_back({{"buffer", 0}, {"byteOffset", indexAt}, {"byteLength", c.indices}});
        }
        size_t perNode = c.indices ? c.indices : c.vertices;
        size_t cap = c.indices ? Model::MaxIndices : Model::MaxVertices;
        size_t nodeCount = cap / perNode + 1;  // one node more than fits
        json nodes = json::array(), roots = json::array();
        for (size_t i = 0; i < nodeCount; ++i) {
            nodes.push_back({{"mesh", 0}});
            roots.push_back(i);
        }
        json doc = {{"asset", {{"version", "2.0"}}},
                    {"scene", 0},
                    {"scenes", {{{"nodes", roots}}}},
                    {"nodes", nodes},
                    {"meshes", {{{"name", "m"}, {"primitives", {prim}}}}},
                    {"accessors", accessors},
                    {"bufferViews", views},
                    {"buffers", {{{"byteLength", bin.size()}}}}};
        std::string error;
        EXPECT_EQ(Model::FromBytes(Pack(doc, bin), "models/many.glb", &error), nullptr);
        EXPECT_NE(error.find("brings the model past " + std::to_string(cap) + " " + c.expected),
                  std::string::npos)
            << error;
        // One node fewer fits.
        doc["scenes"][0]["nodes"].erase(doc["scenes"][0]["nodes"].size() - 1);
        doc["nodes"].erase(doc["nodes"].size() - 1);
        EXPECT_NE(Model::FromBytes(Pack(doc, bin), "models/many.glb", &error), nullptr) << error;
    }
}

TEST(ModelLoader, RefusesAFileOverTheSizeCapBeforeReadingIt) {
    TempDir dir;
    auto path = dir.Path() / "huge.glb";
    { std::ofstream(path, std::ios::binary) << "glTF"; }
    // One byte over the cap, the smallest size that must be refused. The stream above is closed by
    // its own block before the file is resized.
    std::filesystem::resize_file(path, Model::MaxFileBytes + 1);  // sparse: nothing is written
    std::string error;
    EXPECT_EQ(Model::FromFile(path.string(), "huge.glb", &error), nullptr);
    EXPECT_NE(error.find("model: huge.glb: "), std::string::npos) << error;
    EXPECT_NE(error.find("more than"), std::string::npos) << error;

    EXPECT_EQ(Model::FromFile((dir.Path() / "none.glb").string(), "none.glb", &error), nullptr);
    EXPECT_NE(error.find("model: none.glb: cannot read"), std::string::npos) << error;
}

// A scene's check asks the outline whether a mesh is there, the renderer the full model: both
// must name the same meshes in the same order, for the game's own models and for trees that
// name meshes after nodes, after meshes, and twice.
TEST(ModelOutline, NamesTheMeshesTheFullReaderMakes) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (auto& e : std::filesystem::directory_iterator(TARVO_ASSETS_DIR "/models"))
        if (e.path().extension() == ".glb")
            files.emplace_back(e.path().filename().string(), ReadFile(e.path().string()));
    ASSERT_GE(files.size(), 3u);
    Triangle several;
    several.doc["nodes"].push_back({{"mesh", 0}});                 // named after its mesh
    several.doc["nodes"].push_back({{"name", "Tri"}, {"mesh", 0}});  // adds to "Tri"
    several.doc["nodes"][0]["children"] = {1, 3};
    several.doc["scenes"][0]["nodes"] = {0, 2};
    files.emplace_back("several roots", several.Bytes());
    Triangle noScene;
    noScene.doc.erase("scene");
    noScene.doc.erase("scenes");
    noScene.doc["nodes"].push_back({{"name", "Loose"}, {"mesh", 0}});
    files.emplace_back("no scene", noScene.Bytes());
    for (auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        std::string error;
        auto model = Model::FromBytes(bytes, name, &error);
        ASSERT_NE(model, nullptr) << error;
        auto outline = ModelOutline::FromBytes(bytes.data(), bytes.size(), name, &error);
        ASSERT_NE(outline, nullptr) << error;
        std::vector<std::string> full;
        for (auto& m : model->meshes) full.push_back(m.name);
        EXPECT_EQ(outline->meshes, full);
        EXPECT_EQ(outline->MeshNames(), model->MeshNames());
    }
}

// The outline reads a file's start: a JSON chunk longer than the first read is read to its
// end, and a file cut short is refused as truncated.
TEST(ModelLibrary, OutlinesReadTheFileToTheEndOfItsJson) {
    TempDir dir;
    Triangle t;
    t.doc["asset"]["extras"] = std::string(200000, 'x');  // a JSON chunk past the first read
    std::vector<uint8_t> bytes = t.Bytes();
    std::string path = (dir.Path() / "long.glb").string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::string error;
    auto outline = ModelLibrary::Outline(path, &error);
    ASSERT_NE(outline, nullptr) << error;
    EXPECT_EQ(outline->MeshNames(), "'Tri'");
    bytes.resize(bytes.size() - 8);
    std::string cut = (dir.Path() / "cut.glb").string();
    std::ofstream(cut, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    EXPECT_EQ(ModelLibrary::Outline(cut, &error), nullptr);
    EXPECT_NE(error.find("truncated"), std::string::npos) << error;
}

TEST(ModelLibrary, RefusesPathsThatLeaveTheAssetsFolder) {
    std::string error;
    EXPECT_EQ(ModelLibrary::Get("models/../../tests/x.glb", &error), nullptr);
    EXPECT_NE(error.find("leaves the assets folder"), std::string::npos) << error;
    error.clear();
    EXPECT_EQ(ModelLibrary::Outline("models/../../tests/x.glb", &error), nullptr);
    EXPECT_NE(error.find("leaves the assets folder"), std::string::npos) << error;
}

}  // namespace
