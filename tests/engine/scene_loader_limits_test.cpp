// Hostile scene files: too deep, numbers out of range, templates outside the
// scene's folder or without end. Each is refused with a message naming the file
// and the place, and the loader never throws or crashes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "engine/app/engine.h"
#include "engine/io/read_file.h"
#include "engine/physics/physics.h"
#include "engine/render/render_components.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/layers.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/ui_module.h"
#include "tests/engine/recording_component.h"
#include "tests/temp_dir.h"

namespace {

// The macro is wrapped in std::string first because two string literals cannot be joined with +.
const std::string Hostile = std::string(TARVO_TEST_FIXTURES) + "/hostile";

// Gives each test its own engine and a scene that starts empty. Members are built top to bottom
// and destroyed in reverse, so engine must stay above scene, which refers into it, and below the
// journal, which has to outlive it.
struct HostileScene : ::testing::Test {
    Journal j;
    Engine engine;
    Scene& scene = engine.GetScene();
    std::vector<std::string> errors;
    void SetUp() override {
        ComponentRegistry::Register<Recording>();
        // Layers is reached through static calls, so names set by one test would still be there in
        // the next. It is reset on both sides of a test.
        Layers::Reset();
    }
    void TearDown() override { Layers::Reset(); }

    // The name test.json only labels messages, as the JSON comes from the string. Template paths
    // inside the text are looked up from baseDir.
    bool LoadText(const std::string& text, const std::filesystem::path& baseDir = Hostile) {
        return SceneLoader::LoadText(text, "test.json", baseDir, scene, &errors);
    }
    std::string AllErrors() const {
        std::string all;
        for (auto& e : errors) all += e + "\n";
        return all;
    }
    // Compares the whole message, so a change in wording, path or printed value fails the test.
    bool HasError(const std::string& exact) const {
        return std::find(errors.begin(), errors.end(), exact) != errors.end();
    }
};

// About 7,300 levels of children crashed the recursive node builder; arrays
// alone crashed the parser further down.
std::string DeepChildren(int levels) {
    // Every level opens one object and one array, so n levels nest 2n + 2 deep, counting the outer
    // object and its nodes array. The second loop closes what the first opened, which leaves depth
    // as the only thing wrong with the text.
    std::string s = R"({"nodes": [)";
    for (int i = 0; i < levels; ++i) s += R"({"name": "n", "children": [)";
    for (int i = 0; i < levels; ++i) s += "]}";
    return s + "]}";
}

TEST_F(HostileScene, NestingPastTheLimitIsRefusedWithItsPlace) {
    struct Case {
        std::string text;
        std::string error;
    };
    std::string arrays =
        R"({"nodes": [], "layers": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
    // The column is that of the first bracket past 256. In the first text 11 characters open 2
    // levels and each child adds 27 characters and 2 levels, so 127 children reach level 256 at
    // column 3440 and the next brace is at 3441. In the second, 24 characters come before the
    // arrays and the outer object is level 1, so level 257 opens at 24 + 256 = 280.
    std::vector<Case> cases = {
        {DeepChildren(7300),
         "scene: test.json: /: line 1, column 3441: nested deeper than 256 levels"},
        {arrays, "scene: test.json: /: line 1, column 280: nested deeper than 256 levels"},
    };
    for (auto& c : cases) {
        EXPECT_FALSE(LoadText(c.text));
        EXPECT_TRUE(HasError(c.error)) << AllErrors();
        // A refused scene must leave no node behind under the root.
        EXPECT_EQ(scene.Root().GetTransform().ChildCount(), 0);
    }
    // Well inside the limit still loads: 100 levels of nodes are 200 JSON levels.
    ASSERT_TRUE(LoadText(DeepChildren(100))) << AllErrors();
    EXPECT_NE(scene.FindPath("/n/n/n/n/n/n/n/n/n/n/n/n"), nullptr);
}

TEST_F(HostileScene, NumbersOutOfRangeAreTheLoadersOwnErrors) {
    ASSERT_FALSE(SceneLoader::Load(Hostile + "/huge_number.json", scene, &errors));
    ASSERT_EQ(errors.size(), 1u) << AllErrors();
    // 1e999 is well formed JSON but lies beyond the largest double, about 1.8e308. The message
    // gives line and column, as the text is refused before there is a node to name.
    EXPECT_EQ(errors[0], "scene: " + Hostile +
                             "/huge_number.json: /: line 3, column 54: the number 1e999 is out of "
                             "range");
    // Out of range by its digits alone, and by an exponent written with leading zeros.
    for (std::string number : {std::string(400, '9'), std::string("1e0000999"),
                               "-" + std::string(320, '7') + ".5"}) {
        // Emptied so that the search below can only find the message of this round.
        errors.clear();
        EXPECT_FALSE(LoadText(R"({"nodes": [{"name": "A", "position": [)" + number + "]}]}"));
        // The position holds one entry instead of three, so a refusal alone would not show that
        // the number was the cause. The message does.
        EXPECT_NE(AllErrors().find("is out of range"), std::string::npos) << AllErrors();
    }

    // Numbers JSON takes but the field cannot hold are named at their field.
    EXPECT_FALSE(LoadText(R"({"nodes": [{"name": "A", "position": [1e300, 0, 0],
        "components": [{"type": "Test::Recording", "fields": {"number": 4294967296}}]}]})"));
    // Both this error and the next come from one load, so the loader has to go on after the first
    // bad field. The value is printed back as parsed, which turns 1e300 into 1e+300.
    EXPECT_TRUE(
        HasError("scene: test.json: /A.position: expected [x, y, z] within -1000000 and "
                 "1000000, found [1e+300,0,0]"))
        << AllErrors();
    // 4294967296 is 2^32, one more than even an unsigned 32-bit integer holds. A component's field
    // is named after the node's path and the component type, a node's own field directly after the
    // path.
    EXPECT_TRUE(
        HasError("scene: test.json: /A: Test::Recording.number: expected a 32-bit "
                 "integer, found 4294967296"))
        << AllErrors();
}

// Values JSON and floats take but a scene cannot mean: a size, radius, mass or
// scale of 0 or below, a position far beyond any city. Each is named with the
// file, the node's path and the field; a scene of sound values beside them loads.
TEST_F(HostileScene, MeasuresAndPositionsThatMakeNoSenseAreRefusedAtTheirField) {
    // The types used below have to be registered before the first load, or the loader would report
    // an unknown component type instead of the bad field.
    RegisterPhysicsComponents();
    RegisterRenderComponents();
    RegisterUIComponents();
    struct Case {
        std::string node;  // a node's JSON after its name
        std::string error;
    };
    // Three kinds of range appear here. Positions and centers may be zero or negative, up to a
    // million either way; sizes, scales, radius, height, mass and orthographicSize must be above
    // 0; deadZone may be exactly 0. Some values sit just past an edge, such as -1000001 and 0.
    const std::vector<Case> cases = {
        {R"("position": [3e38, 0, 0])",
         "/N.position: expected [x, y, z] within -1000000 and 1000000, found [3e+38,0,0]"},
        {R"("position": [0, -1000001, 0])",
         "/N.position: expected [x, y, z] within -1000000 and 1000000, found [0,-1000001,0]"},
        {R"("scale": [1, 0, 1])",
         "/N.scale: expected [x, y, z], each above 0 and at most 1000000, found [1,0,1]"},
        {R"("scale": [-1, 1, 1])",
         "/N.scale: expected [x, y, z], each above 0 and at most 1000000, found [-1,1,1]"},
        {R"("components": [{"type": "BoxCollider", "fields": {"size": [1, 0, 1]}}])",
         "/N: BoxCollider.size: expected [x, y, z], each above 0 and at most 1000000, found "
         "[1,0,1]"},
        {R"("components": [{"type": "BoxCollider", "fields": {"center": [0, 2e6, 0]}}])",
         "/N: BoxCollider.center: expected [x, y, z] within -1000000 and 1000000, found "
         "[0,2000000.0,0]"},
        {R"("components": [{"type": "SphereCollider", "fields": {"radius": -0.5}}])",
         "/N: SphereCollider.radius: expected a number above 0 and at most 1000000, found -0.5"},
        {R"("components": [{"type": "CapsuleCollider", "fields": {"height": 0}}])",
         "/N: CapsuleCollider.height: expected a number above 0 and at most 1000000, found 0"},
        {R"("components": [{"type": "PlaneCollider", "fields": {"size": [10, -10]}}])",
         "/N: PlaneCollider.size: expected [x, y], each above 0 and at most 1000000, found "
         "[10,-10]"},
        {R"("components": [{"type": "Rigidbody", "fields": {"mass": 0}}])",
         "/N: Rigidbody.mass: expected a number above 0 and at most 1000000, found 0"},
        {R"("components": [{"type": "FloatingJoystick", "fields": {"deadZone": -0.1}}])",
         "/N: FloatingJoystick.deadZone: expected a number from 0 to 1000000, found -0.1"},
        {R"("components": [{"type": "Camera", "fields": {"orthographicSize": 1e30}}])",
         "/N: Camera.orthographicSize: expected a number above 0 and at most 1000000, found "
         "1e+30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        errors.clear();
        EXPECT_FALSE(
            LoadText(R"({"nodes": [{"name": "P", "children": [{"name": "N", )" + c.node + "}]}]}"));
        std::string expected = c.error;
        // Index 1 is just after the leading slash, so /N.scale becomes /P/N.scale. The nesting
        // checks that the parent is part of the reported path.
        expected.insert(1, "P/");  // the node's whole path
        EXPECT_TRUE(HasError("scene: test.json: " + expected)) << AllErrors();
    }
    errors.clear();
    // The accepted side of the same limits: a position just under a million, a negative
    // coordinate, small sizes above 0 and a deadZone of 0.
    EXPECT_TRUE(LoadText(R"({"nodes": [{"name": "Fine", "position": [999999, -5, 0.5],
        "scale": [0.04, 1, 2], "components": [{"type": "BoxCollider", "fields": {"size": [0.1, 1, 1]}},
        {"type": "Rigidbody", "fields": {"mass": 0.2}},
        {"type": "FloatingJoystick", "fields": {"deadZone": 0}}]}]})"))
        << AllErrors();
}

TEST_F(HostileScene, TemplatesMustLieInTheScenesFolder) {
    TempDir dir;
    std::filesystem::create_directories(dir / "sub");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before any load reads it.
    std::ofstream(dir / "sub" / "ok.json") << R"({"name": "Ok"})";
    // One byte over the cap, the smallest file that must be refused for its size.
    std::ofstream(dir / "big.json") << std::string(FileRead::TemplateCap + 1, ' ');
    // The link itself lies in the folder and its name looks harmless, but it leads to a device
    // that never ends. Only following the link shows that.
    ASSERT_EQ(symlink("/dev/zero", (dir / "zero.json").c_str()), 0);
    ASSERT_EQ(symlink(Hostile.c_str(), (dir / "out").c_str()), 0);

    struct Case {
        std::string file;
        std::string why;
    };
    // The first three are refused for how the path is written, the next two for where a link
    // leads, the rest for what is found at the place. The third starts inside the folder, but its
    // second step up leaves it.
    std::vector<Case> cases = {
        {"/dev/zero", "must be a path relative to the scene's folder"},
        {"../../../../etc/passwd", "must not leave the scene's folder (\"..\")"},
        {"sub/../../x.json", "must not leave the scene's folder (\"..\")"},
        {"zero.json", "leads outside the scene's folder"},
        {"out/huge_grid.json", "leads outside the scene's folder"},
        {"big.json", "is larger than 4194304 bytes"},
        {"sub", "is a folder, not a file"},
        {"missing.json", "No such file or directory"},
    };
    for (auto& c : cases) {
        // The quotes around the file name belong to the raw strings on either side, so c.file goes
        // into the JSON as it stands and must not need escaping.
        EXPECT_FALSE(LoadText(R"({"templates": [")" + c.file + R"("], "nodes": []})", dir.Path()));
        EXPECT_TRUE(HasError("scene: test.json: /templates: cannot read template file '" + c.file +
                             "': " + c.why))
            << AllErrors();
    }
    EXPECT_TRUE(LoadText(R"({"templates": ["sub/ok.json"], "nodes": []})", dir.Path()))
        << AllErrors();
    // A template is found by the name in its JSON, Ok, and not by its file name.
    EXPECT_TRUE(scene.FindTemplate("Ok"));

    // The committed fixtures: the device and the way out of the folder.
    for (const char* f : {"/template_device.json", "/template_outside.json"}) {
        EXPECT_FALSE(SceneLoader::Load(Hostile + f, scene, &errors));
        // Exactly one error in the second round too, so each Load has to replace the list and not
        // add to it.
        ASSERT_EQ(errors.size(), 1u) << AllErrors();
        EXPECT_NE(errors[0].find("/templates: cannot read template file"), std::string::npos)
            << errors[0];
    }
}

TEST_F(HostileScene, SceneFilesAreReadWithACap) {
    // The device would deliver bytes for ever, so it has to be refused for its kind and not read
    // to an end.
    EXPECT_FALSE(SceneLoader::Load("/dev/zero", scene, &errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "scene: /dev/zero: cannot read the file: is not a regular file");
    EXPECT_FALSE(SceneLoader::LoadTemplate("/dev/zero", scene, &errors));
    // This text has an extra /: after the file name, unlike the one from Load, so it also shows
    // that LoadTemplate started the list anew.
    EXPECT_EQ(errors[0], "scene: /dev/zero: /: cannot read the file: is not a regular file");
}

}  // namespace
