/*
 * Checks that cloning copies what a type lists in its Reflect method, for a plain struct and for a
 * component. Each test fills a source object, clones it and compares field by field: values must
 * be separate copies, while node references must still point to the same nodes. The component case
 * goes through a base reference, so the concrete type has to be found at run time.
 */
#include "core/util/util_object.h"

#include <gtest/gtest.h>

#include "engine/app/engine.h"
#include "engine/scene/component_registry.h"
#include "tests/engine/recording_component.h"

namespace {

struct Waypoint {
    std::string name;
    Vec3 position;
    void Reflect(FieldVisitor& v) {
        v.Field("name", name);
        v.Field("position", position);
    }
};

enum class Mood { Calm, Angry };

// Holds one field of each kind the copy has to handle: number, text, list, enum, node reference,
// list of references and list of structs with their own Reflect.
struct Profile {
    int level = 0;
    std::string title;
    std::vector<int> scores;
    Mood mood = Mood::Calm;
    Ref<SceneNode> home;
    std::vector<Ref<SceneNode>> friends;
    std::vector<Waypoint> route;
    int undeclared = 0;  // not in the field list: not copied

    // A member added to the struct is cloned only if it is also listed here.
    void Reflect(FieldVisitor& v) {
        v.Field("level", level);
        v.Field("title", title);
        v.Field("scores", scores);
        v.Field("mood", mood);
        v.Field("home", home);
        v.Field("friends", friends);
        v.Field("route", route);
    }
};

// Never passed to ComponentRegistry::Register, so cloning it has to fail.
class Unregistered : public Component {
    TARVO_COMPONENT("Test::NeverRegistered")
};

}  // namespace

TEST(UtilObject, CloneObjectCopiesDeclaredFieldsAndSharesReferences) {
    Engine engine;
    SceneNode* house = engine.GetScene().CreateNode("House");
    SceneNode* pal = engine.GetScene().CreateNode("Pal");

    Profile sample;
    sample.level = 3;
    sample.title = "courier";
    sample.scores = {5, 8};
    sample.mood = Mood::Angry;
    sample.home = house;
    sample.friends = {pal, house};
    sample.route = {{"start", {1, 2, 3}}, {"end", {4, 5, 6}}};
    // A value other than the default, so that the 0 found in the copy shows the field was left
    // out.
    sample.undeclared = 9;

    std::unique_ptr<Profile> copy = Util::CloneObject(sample);
    EXPECT_EQ(copy->level, 3);
    EXPECT_EQ(copy->title, "courier");
    EXPECT_EQ(copy->scores, sample.scores);
    EXPECT_EQ(copy->mood, Mood::Angry);
    EXPECT_EQ(copy->home.Get(), house);  // the same node, not a copy of it
    ASSERT_EQ(copy->friends.size(), 2u);
    EXPECT_EQ(copy->friends[0].Get(), pal);
    ASSERT_EQ(copy->route.size(), 2u);
    EXPECT_EQ(copy->route[1].name, "end");
    EXPECT_EQ(copy->route[1].position, Vec3(4, 5, 6));
    EXPECT_EQ(copy->undeclared, 0);

    // Values are the copy's own.
    copy->scores.push_back(1);
    copy->route[0].name = "changed";
    // Changing the copy must leave the source alone; shared storage would show up here as a third
    // score.
    EXPECT_EQ(sample.scores.size(), 2u);
    EXPECT_EQ(sample.route[0].name, "start");
}

TEST(UtilObject, CloneObjectMakesAComponentOfItsRuntimeType) {
    Engine engine;
    ComponentRegistry::Register<Recording>();
    SceneNode* node = engine.GetScene().CreateNode("N");
    auto* rec = node->AddComponent<Recording>();
    rec->label = "original";
    rec->number = 12;
    rec->target = node;

    // The static type is now Component, so nothing at compile time tells CloneObject that it
    // should build a Recording.
    const Component& asBase = *rec;
    std::unique_ptr<Component> copy = Util::CloneObject(asBase);
    auto* typed = dynamic_cast<Recording*>(copy.get());
    // This has to stop the test on failure, because the lines below dereference the pointer.
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->label, "original");
    EXPECT_EQ(typed->number, 12);
    EXPECT_EQ(typed->target.Get(), node);

    Unregistered unknown;
    EXPECT_THROW(Util::CloneObject(unknown), std::runtime_error);
}
