// Models named by scenes: every model the game's scenes and templates name loads and holds the
// mesh named, and a scene naming a model that does not load is refused whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/app/engine.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/model.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/scene_loader.h"
#include "tests/temp_dir.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// (model, mesh) of every MeshRenderer in a scene or template document.
void CollectModels(const json& j, std::set<std::pair<std::string, std::string>>& out) {
    if (j.is_object()) {
        if (j.value("type", "") == "MeshRenderer" && j.contains("fields")) {
            const json& f = j["fields"];
            // A renderer without a model draws a primitive and is not collected. When a model is
            // named without a mesh, the pair gets "cube" as its mesh.
            if (f.contains("model"))
                out.emplace(f["model"].get<std::string>(), f.value("mesh", "cube"));
        }
        // The walk goes on into every value, even below a renderer that matched, so components of
        // nested children are found at any depth.
        for (auto& [key, value] : j.items()) CollectModels(value, out);
    } else if (j.is_array()) {
        for (auto& e : j) CollectModels(e, out);
    }
}

TEST(SceneModels, EveryModelTheGameNamesLoadsWithItsMesh) {
    std::vector<fs::path> files = {fs::path(TARVO_ASSETS_DIR) / "delivery.json",
                                   fs::path(TARVO_ASSETS_DIR) / "town.json"};
    for (auto& e : fs::recursive_directory_iterator(fs::path(TARVO_ASSETS_DIR) / "templates"))
        if (e.path().extension() == ".json") files.push_back(e.path());
    // A set, so a pair named by many scenes and templates is checked once.
    std::set<std::pair<std::string, std::string>> named;
    for (const fs::path& f : files) {
        std::ifstream in(f);
        CollectModels(json::parse(in), named);
    }
    // Both modes show models: the courier's bike and the town's road tiles at least.
    EXPECT_TRUE(named.count({"models/bike.glb", "Body"}));
    EXPECT_TRUE(named.count({"models/town.glb", "Road Straight"}));
    // The two checks above also keep this loop from passing on an empty set, as it would if the
    // walk found no renderers.
    for (const auto& [model, mesh] : named) {
        SCOPED_TRACE(model + " " + mesh);
        std::string error;
        auto loaded = ModelLibrary::Get(model, &error);
        ASSERT_NE(loaded, nullptr) << error;
        const ModelMesh* m = loaded->FindMesh(mesh);
        ASSERT_NE(m, nullptr) << loaded->MeshNames();
        // Three indices make a triangle. The sum runs over all parts, so one part may be empty as
        // long as the mesh as a whole is not.
        size_t triangles = 0;
        for (auto& part : m->parts) triangles += part.indices.size() / 3;
        EXPECT_GT(triangles, 0u);
    }
}

struct SceneModelFixture : ::testing::Test {
    Engine engine;
    Scene& scene = engine.GetScene();
    std::vector<std::string> errors;
    // The scene text names the component by its type, so the type is registered before any load.
    void SetUp() override { ComponentRegistry::Register<MeshRenderer>(); }
    // Takes the JSON of one component and puts it on /Thing/Part, two levels deep and after the
    // valid node /Fine, so a failure comes when part of the document has already proved good.
    bool Load(const std::string& renderer) {
        std::string text = R"({"nodes": [{"name": "Fine", "components": [
            {"type": "MeshRenderer", "fields": {"model": "models/bike.glb", "mesh": "Body"}}]},
            {"name": "Thing", "children": [{"name": "Part", "components": [)" +
                           renderer + "]}]}]}";
        return SceneLoader::LoadText(text, "test.json", TARVO_ASSETS_DIR, scene, &errors);
    }
};

TEST_F(SceneModelFixture, ASceneNamingABrokenModelIsRefusedWhole) {
    TempDir dir;
    std::string truncated = (dir.Path() / "cut.glb").string();
    {
        std::ifstream in(TARVO_ASSETS_DIR "/models/bike.glb", std::ios::binary);
        std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
        // Half of a real model: its header is intact but promises more bytes than follow.
        bytes.resize(bytes.size() / 2);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a scene names it.
        std::ofstream(truncated, std::ios::binary)
            .write(bytes.data(), std::streamsize(bytes.size()));
    }
    struct Case {
        std::string renderer;
        std::string expected;
    };
    std::vector<Case> cases = {
        {R"({"type": "MeshRenderer", "fields": {"model": "models/nowhere.glb", "mesh": "Body"}})",
         "scene: test.json: /Thing/Part: MeshRenderer.model: model: models/nowhere.glb: cannot "
         "read the file"},
        {R"({"type": "MeshRenderer", "fields": {"model": ")" + truncated + R"(", "mesh": "Body"}})",
         "scene: test.json: /Thing/Part: MeshRenderer.model: model: " + truncated + ": truncated"},
        {R"({"type": "MeshRenderer", "fields": {"model": "models/bike.glb", "mesh": "Wing"}})",
         "scene: test.json: /Thing/Part: MeshRenderer.mesh: model models/bike.glb has no mesh "
         "'Wing'"},
        {R"({"type": "MeshRenderer", "fields": {"mesh": "cub"}})",
         "scene: test.json: /Thing/Part: MeshRenderer.mesh: 'cub' is no primitive"},
    };
    // All cases load into the same scene, which works because a refused load leaves nothing behind
    // for the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renderer);
        // Emptied so that the count below is this case's own.
        errors.clear();
        EXPECT_FALSE(Load(c.renderer));
        ASSERT_EQ(errors.size(), 1u);
        // Only the start is compared, so the loader may add detail after the expected text.
        EXPECT_EQ(errors[0].rfind(c.expected, 0), 0u) << errors[0];
        // Nothing of the file was added, not even the nodes that were fine.
        EXPECT_EQ(scene.FindPath("/Fine"), nullptr);
        EXPECT_EQ(scene.FindPath("/Thing"), nullptr);
    }
    errors.clear();
    // The same surrounding document with a valid primitive loads, which shows that the refusals
    // came from the renderer alone. errors[0] is evaluated only if the check fails, so the empty
    // list of a successful load is not indexed.
    EXPECT_TRUE(Load(R"({"type": "MeshRenderer", "fields": {"mesh": "capsule"}})")) << errors[0];
    EXPECT_NE(scene.FindPath("/Thing/Part"), nullptr);
}

}  // namespace
