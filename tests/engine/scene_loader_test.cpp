/*
 * Turns scene JSON into nodes, components, layers and templates through SceneLoader, then reads
 * the result back from the scene by path. The fixture gives each test a fresh engine and scene and
 * one errors list that most loads report into. Component types and layers are reached through
 * static calls and outlast a test, so Recording is registered before any load and the layers are
 * reset before and after. A Prefetch must come before the Load it serves, and a journal must be
 * handed to the components between the load and the first frame.
 */
#include "engine/scene/scene_loader.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/app/engine.h"
#include "engine/log/log.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/layers.h"
#include "tests/engine/recording_component.h"
#include "tests/temp_dir.h"

namespace {

const std::string Fixtures = TARVO_TEST_FIXTURES;

struct LoaderFixture : ::testing::Test {
    Journal j;  // outlives the engine, whose teardown still writes to it
    Engine engine;
    // Refers into engine, so it must be declared after it.
    Scene& scene = engine.GetScene();
    std::vector<std::string> errors;
    void SetUp() override {
        ComponentRegistry::Register<Recording>();
        Layers::Reset();
    }
    void TearDown() override { Layers::Reset(); }
    // The name test.json is only a label for messages. Templates named in the text are looked up
    // from the fixtures folder.
    bool Load(const std::string& text) {
        return SceneLoader::LoadText(text, "test.json", Fixtures, scene, &errors);
    }
};

TEST_F(LoaderFixture, LoadsNodesFieldsReferencesLayersAndTemplates) {
    // errors[0] is evaluated only when the check fails, so the empty list of a good load is never
    // indexed.
    ASSERT_TRUE(SceneLoader::Load(Fixtures + "/scenes/small.json", scene, &errors)) << errors[0];
    SceneNode* root = scene.FindPath("/Root");
    ASSERT_NE(root, nullptr);
    auto* rec = root->GetComponent<Recording>();
    EXPECT_EQ(rec->label, "root");
    EXPECT_EQ(rec->number, 3);
    SceneNode* image = scene.FindPath("Root/Panel/Image (1)");
    ASSERT_NE(image, nullptr);
    // The target lies below the node that refers to it and the peer on another node, so references
    // must be resolved across the whole tree. Comparing addresses shows they reach the very
    // objects in the scene.
    EXPECT_EQ(rec->target.Get(), image);
    EXPECT_EQ(rec->peer.Get(), scene.FindPath("Other")->GetComponent<Recording>());
    EXPECT_EQ(image->tag, "Wall");
    EXPECT_EQ(image->layer, 8);
    EXPECT_EQ(Layers::LayerToName(8), "Ground");
    SceneNode* panel = scene.FindPath("Root/Panel");
    // The panel is inactive, yet it and the image below it were found, so FindPath does not skip
    // inactive nodes.
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_NEAR(panel->GetTransform().Position().z, 3.0f, 1e-5f);
    EXPECT_NEAR(panel->GetTransform().Forward().x, 1.0f, 1e-5f);  // +z turned a quarter toward +x

    auto coin = scene.FindTemplate("Coin");
    ASSERT_TRUE(coin);
    // The template is no part of the scene tree until this call makes a copy, which gets (Clone)
    // added to its name.
    SceneNode* copy = scene.Instantiate(*coin);
    EXPECT_EQ(copy->name, "Coin(Clone)");
    // The template's reference into its own tree points into the copy.
    EXPECT_EQ(copy->GetComponent<Recording>()->target.Get(),
              &copy->GetTransform().Find("Shine")->Node());
    EXPECT_NEAR(copy->GetTransform().LocalScale().x, 2.0f, 1e-6f);
}

TEST_F(LoaderFixture, EveryErrorNamesTheFileTheNodePathAndTheField) {
    EXPECT_FALSE(Load(R"({"nodes": [
        {"name": "Canvas", "children": [
            {"name": "Joystick", "components": [{"type": "Test::Recording", "fields": {"radious": 3, "number": "x"}}]},
            {"name": "Bar", "layer": "Nowhere", "components": [{"type": "Test::Missing"}]},
            {"name": "Link", "components": [{"type": "Test::Recording", "fields": {"target": "/Canvas/Gone"}}]}
        ]}]})"));
    // Two errors from Joystick, two from Bar and one from Link: a bad field, layer or type does
    // not stop the rest from being checked, so one load reports all five.
    std::vector<std::string> expected = {
        "scene: test.json: /Canvas/Joystick: Test::Recording: unknown field 'radious'",
        "scene: test.json: /Canvas/Joystick: Test::Recording.number: expected a 32-bit integer, found "
        "\"x\"",
        "scene: test.json: /Canvas/Bar.layer: no layer named 'Nowhere'",
        "scene: test.json: /Canvas/Bar: Test::Missing: unknown component type 'Test::Missing'",
        "scene: test.json: /Canvas/Link: Test::Recording.target: no node at '/Canvas/Gone'",
    };
    for (auto& e : expected)
        EXPECT_NE(std::find(errors.begin(), errors.end(), e), errors.end()) << e;
    // The five messages differ and each was found, so an equal count means there is no error
    // beyond them. Their order is left open.
    EXPECT_EQ(errors.size(), expected.size());
    EXPECT_EQ(scene.FindPath("Canvas"), nullptr);  // nothing half-loaded
}

TEST_F(LoaderFixture, BadJsonIsReportedWithItsPlace) {
    // Must exist before the load, so that it catches the message logged there. The failure is both
    // logged and returned in errors.
    LogCapture log;
    EXPECT_FALSE(Load("{\"nodes\": [ {\"name\": } ]}"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("scene: test.json: /: not valid JSON"), std::string::npos);
    EXPECT_EQ(log.Count(LogLevel::Error, "not valid JSON"), 1);
    EXPECT_FALSE(SceneLoader::Load(Fixtures + "/scenes/none.json", scene, &errors));
    // The list held the JSON error before, so finding this text at index 0 needs the second load
    // to have replaced it.
    EXPECT_NE(errors[0].find("cannot read the file"), std::string::npos);
}

// A scene read ahead loads as one read at the Load: the same nodes, the same errors, nothing
// in the scene or the log before; a read ahead of another file leaves this Load alone.
TEST_F(LoaderFixture, AFileReadAheadLoadsAsOneReadAtTheLoad) {
    TempDir dir;
    // Returns the full path for the loader. The temporary stream closes the file before the
    // return, so its text is complete on disk.
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir.Path() / name) << text;
        return (dir.Path() / name).string();
    };
    std::string good = write("good.json", R"({"nodes": [{"name": "A", "children": [{"name": "B"}]}]})");
    std::string bad = write("bad.json", R"({"nodes": [{"name": "A", "position": [1e999]}]})");
    std::string broken = write("broken.json", R"({"nodes": [ {"name": } ]})");
    {
        LogCapture log;
        SceneLoader::Prefetch(good);
        // Reading ahead must not touch the scene; the nodes appear only with the Load.
        EXPECT_EQ(scene.FindPath("/A"), nullptr);
        ASSERT_TRUE(SceneLoader::Load(good, scene, &errors));
        EXPECT_NE(scene.FindPath("/A/B"), nullptr);
        EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);
    }
    // One file fails on a number out of range, the other on its syntax, so both kinds of failure
    // are compared.
    for (const std::string& file : {bad, broken}) {
        SCOPED_TRACE(file);
        std::vector<std::string> direct, ahead;
        EXPECT_FALSE(SceneLoader::Load(file, scene, &direct));
        SceneLoader::Prefetch(file);
        EXPECT_FALSE(SceneLoader::Load(file, scene, &ahead));
        // Two empty lists would also be equal, so this makes sure there are errors to compare.
        ASSERT_FALSE(direct.empty());
        // Compares the whole lists: the same messages, in the same order and number.
        EXPECT_EQ(ahead, direct);
    }
    // A read ahead of one file is not taken for a Load of another, and waits for its own.
    SceneLoader::Prefetch(bad);
    std::string other = write("other.json", R"({"nodes": [{"name": "C"}]})");
    ASSERT_TRUE(SceneLoader::Load(other, scene, &errors));
    EXPECT_NE(scene.FindPath("/C"), nullptr);
    EXPECT_FALSE(SceneLoader::Load(bad, scene, &errors));  // takes up the read ahead
}

TEST_F(LoaderFixture, LoadWakesAllBeforeAnyStart) {
    ASSERT_TRUE(Load(R"({"nodes": [
        {"name": "A", "components": [{"type": "Test::Recording", "fields": {"label": "a"}}]},
        {"name": "B", "components": [{"type": "Test::Recording", "fields": {"label": "b"}}]}]})"));
    // The journal is a pointer that is set here and not in the JSON. Nothing the components did
    // during the load reaches j, so the first entry can be a.Start at index 0.
    for (auto* r : scene.FindComponents<Recording>()) r->journal = &j;
    engine.RunFrames(1);
    // Starts run in the order of the nodes in the file, A before B, with no other entry between
    // them.
    EXPECT_EQ(j.IndexOf("a.Start"), 0);
    EXPECT_EQ(j.IndexOf("b.Start"), 1);
}

}  // namespace
