/*
 * Checks that Scene::Instantiate carries an enum field and an int over to the component on the
 * copied node. Signpost lists both in Reflect, and the test registers the type before it builds or
 * copies any node.
 */
#include <gtest/gtest.h>

#include "engine/app/engine.h"
#include "engine/scene/component_registry.h"

namespace {

enum class Facing { North, East, South };

struct Signpost : Component {
    TARVO_COMPONENT("Test::Signpost")
public:
    Facing facing = Facing::North;
    int height = 0;
    void Reflect(FieldVisitor& v) override {
        v.Field("facing", facing, {"North", "East", "South"});
        v.Field("height", height);
    }
};

}  // namespace

TEST(Instantiate, CopiesEnumerationFields) {
    Engine engine;
    ComponentRegistry::Register<Signpost>();
    SceneNode* orig = engine.GetScene().CreateNode("Sign");
    auto* s = orig->AddComponent<Signpost>();
    // Both values differ from the defaults, North and 0, so a fresh component with nothing copied
    // fails.
    s->facing = Facing::South;
    s->height = 4;

    SceneNode* copy = engine.GetScene().Instantiate(*orig);
    auto* cs = copy->GetComponent<Signpost>();
    ASSERT_NE(cs, nullptr);
    EXPECT_EQ(cs->facing, Facing::South);
    EXPECT_EQ(cs->height, 4);
}
