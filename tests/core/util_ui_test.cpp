/*
 * Checks how BindEvent turns a node into something clickable: it reuses a Button or
 * pointer-catching graphic already there, adds what is missing, and appends the action to the
 * button's onClick list. Clicks go through the fixture's engine or straight to Press, and the
 * tests then compare component counts, listener counts and recorded calls. The last tests cover
 * the text helper and creating EmptyRaycast by name.
 */
#include "core/util/util_ui.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/log/log.h"
#include "engine/scene/component_registry.h"
#include "engine/ui/empty_raycast.h"
#include "engine/ui/ui_module.h"
#include "tests/engine/ui_fixture.h"

namespace {

// Members initialise in declaration order, so canvas must stay above area, which is built as its
// child.
struct UtilUi : UIFixture {
    SceneNode* canvas = MakeCanvas();
    // A bare 200 x 100 area in the middle of the screen: no picture, no button.
    SceneNode* area =
        &MakeRect(canvas, "Area", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100})->Node();
};

}  // namespace

TEST_F(UtilUi, BindEventOnABareNodeMakesAnInvisibleClickableArea) {
    int clicks = 0;
    NodeExtension::BindEvent(*area, [&] { ++clicks; });
    ASSERT_NE(area->GetComponent<EmptyRaycast>(), nullptr);
    ASSERT_NE(area->GetComponent<Button>(), nullptr);
    EXPECT_EQ(area->GetComponent<Button>()->onClick.ListenerCount(), 1u);

    engine.Frame(1 / 60.0f);
    Click({640, 360});
    EXPECT_EQ(clicks, 1);
    Click({100, 100});  // outside the area
    EXPECT_EQ(clicks, 1);

    // The area draws nothing.
    UIMesh mesh;
    // The mesh starts with a quad in it, so the empty result proves that BuildMesh clears old
    // geometry rather than merely adding none.
    mesh.AddQuad({0, 0, 1, 1}, Color(1, 1, 1, 1), {0, 0, 1, 1});
    area->GetComponent<EmptyRaycast>()->BuildMesh(mesh);
    EXPECT_EQ(mesh.TriangleCount(), 0u);
    EXPECT_TRUE(mesh.vertices.empty());
}

TEST_F(UtilUi, BindEventAddsNoEmptyRaycastWhereAGraphicAlreadyCatchesThePointer) {
    Image* image = MakeImage(canvas, "Picture", {100, 100});
    int clicks = 0;
    NodeExtension::BindEvent(image->GetTransform(), [&] { ++clicks; });
    EXPECT_EQ(image->Node().GetComponent<EmptyRaycast>(), nullptr);
    ASSERT_NE(image->Node().GetComponent<Button>(), nullptr);
    engine.Frame(1 / 60.0f);
    Click({640, 360});
    EXPECT_EQ(clicks, 1);

    // With the raycast component put there by hand, BindEvent must find it and add just the
    // Button; a second copy would make the count 2.
    area->AddComponent<EmptyRaycast>();
    NodeExtension::BindEvent(*area, [] {});
    EXPECT_EQ(area->GetComponents<EmptyRaycast>().size(), 1u);
    EXPECT_EQ(area->GetComponents<Button>().size(), 1u);
}

TEST_F(UtilUi, BindEventOnANodeWithAButtonOnlyAddsTheListener) {
    Button* button = area->AddComponent<Button>();
    NodeExtension::BindEvent(*area, [] {});
    // The area has no graphic either, yet none is added: an existing Button is enough to skip that
    // step.
    EXPECT_EQ(area->GetComponent<EmptyRaycast>(), nullptr);
    EXPECT_EQ(area->GetComponents<Button>().size(), 1u);
    EXPECT_EQ(button->onClick.ListenerCount(), 1u);
}

TEST_F(UtilUi, EachBindEventAddsOneMoreListenerAndEarlierOnesStay) {
    std::vector<int> calls;
    NodeExtension::BindEvent(*area, [&] { calls.push_back(1); });
    NodeExtension::BindEvent(*area, [&] { calls.push_back(2); });
    Button* button = area->GetComponent<Button>();
    NodeExtension::BindEvent(button, [&] { calls.push_back(3); });
    // The empty action still takes a slot, hence 4 listeners below but only 3 recorded calls.
    NodeExtension::BindEvent(button, nullptr);  // an empty action is skipped when clicked
    EXPECT_EQ(area->GetComponents<EmptyRaycast>().size(), 1u);
    EXPECT_EQ(area->GetComponents<Button>().size(), 1u);
    EXPECT_EQ(button->onClick.ListenerCount(), 4u);

    // The capture starts before the press so that an error logged while the listeners run would be
    // seen.
    LogCapture log;
    engine.Frame(1 / 60.0f);
    button->Press();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

TEST_F(UtilUi, BindEventOnANullButtonThrows) {
    try {
        NodeExtension::BindEvent(static_cast<Button*>(nullptr), [] {});
        // FAIL records the failure and returns without throwing, so the handler below sees only
        // what BindEvent throws.
        FAIL() << "no error for a null button";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "BindEvent button is null");
    }
}

TEST_F(UtilUi, SetLocalizedTextLeavesTheLabelAlone) {
    Text* label = area->AddComponent<Text>();
    label->text = "Start";
    Util::SetLocalizedText(*label, "ui_start");
    EXPECT_EQ(label->text, "Start");
}

TEST_F(UtilUi, EmptyRaycastCanBeNamedInSceneFiles) {
    // Registration comes first because Create looks the type up by its name.
    RegisterUIComponents();
    std::unique_ptr<Component> made = ComponentRegistry::Create("EmptyRaycast");
    // The cast gives null for a null pointer as well as for another type, so this one check covers
    // both an unknown name and a wrong component.
    EXPECT_NE(dynamic_cast<EmptyRaycast*>(made.get()), nullptr);
}
