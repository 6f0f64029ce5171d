/*
 * Checks node lookup by path, clearing of children, the loading placeholders and hiding by scale,
 * on a small scene tree that the fixture builds afresh for each test. Tests compare returned
 * pointers with the fixture's nodes, and run engine frames where the effect is delayed or has to
 * last. Hiding is judged by two things together: the local scale, and the updates a recording
 * component writes to the shared journal.
 */
#include "core/util/util_node.h"

#include <gtest/gtest.h>

#include "core/util/node_extension.h"
#include "engine/app/engine.h"
#include "engine/log/log.h"
#include "engine/scene/component_registry.h"
#include "tests/engine/recording_component.h"

namespace {

struct UtilNode : ::testing::Test {
    // Declared before the engine so that it is destroyed after it: a component in the scene holds
    // a pointer to this journal.
    Journal journal;
    Engine engine;
    Scene& scene = engine.GetScene();
    // Initialisers run in the order of declaration, so each parent must stand above its children.
    // The tree is Root with A and B; A holds A1 and "Image (1)", A1 holds A1x, and B holds B1.
    SceneNode* root = scene.CreateNode("Root");
    SceneNode* a = root->CreateChild("A");
    SceneNode* b = root->CreateChild("B");
    SceneNode* a1 = a->CreateChild("A1");
    SceneNode* a2 = a->CreateChild("Image (1)");
    SceneNode* a1x = a1->CreateChild("A1x");
    SceneNode* b1 = b->CreateChild("B1");
};

}  // namespace

TEST_F(UtilNode, ChildFollowsPathsBelowTheNodeIncludingInactiveOnes) {
    a1->SetActive(false);
    EXPECT_EQ(Util::Child(*root, "A/A1/A1x"), a1x);
    EXPECT_EQ(Util::Child(*root, "A/Image (1)"), a2);
    EXPECT_EQ(Util::Child(root->GetTransform(), "B/B1"), b1);
    EXPECT_EQ(Util::Child(*a, "A1"), a1);
    EXPECT_EQ(Util::Child(*root, "A1"), nullptr);  // one step per name
    EXPECT_EQ(Util::Child(*root, "A/Image"), nullptr);
    EXPECT_EQ(Util::Child(*root, "C"), nullptr);
}

TEST_F(UtilNode, PeerLooksBelowTheParent) {
    EXPECT_EQ(Util::Peer(*a, "B/B1"), b1);
    EXPECT_EQ(Util::Peer(a1->GetTransform(), "Image (1)"), a2);
    SceneNode* other = scene.CreateNode("Other");
    EXPECT_EQ(Util::Peer(*root, "Other"), other);  // top-level nodes are peers
    EXPECT_EQ(Util::Peer(*a, "Missing"), nullptr);
    // Built directly and not through the scene, so it has neither a parent nor top-level
    // neighbours to search.
    SceneNode detached("Loose");
    EXPECT_EQ(Util::Peer(detached, "A"), nullptr);
}

TEST_F(UtilNode, GetAllChildListsDirectChildrenFirstAndEveryDescendantOnce) {
    std::vector<Transform*> all = Util::GetAllChild(root->GetTransform());
    std::vector<std::string> names;
    for (Transform* t : all) names.push_back(t->Node().name);
    // This is not a level-by-level order. A node's children are listed together, then each child's
    // subtree in turn, so A1x, three levels down, comes before B1, which is two levels down.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "A1", "Image (1)", "A1x", "B1"}));
    EXPECT_TRUE(Util::GetAllChild(b1->GetTransform()).empty());
}

TEST_F(UtilNode, ClearChildDestroysTheChildrenAtTheEndOfTheFrame) {
    // A Ref turns false once its node is destroyed, which the fixture's raw pointers can't show.
    Ref<SceneNode> childA(a), grandChild(a1x);
    Util::ClearChild(&root->GetTransform());
    EXPECT_TRUE(childA);  // still there until the frame ends
    engine.Frame(1 / 60.0f);
    EXPECT_FALSE(childA);
    EXPECT_FALSE(grandChild);
    EXPECT_EQ(root->GetTransform().ChildCount(), 0);
    EXPECT_TRUE(root->Alive());
    // A null transform is accepted and does nothing.
    Util::ClearChild(nullptr);
}

TEST_F(UtilNode, LoadingPlaceholdersWarnAndNeverRunTheAction) {
    LogCapture log;
    bool ran = false;
    Util::ShowWaitLoading([&] { ran = true; });
    Util::HideWaitLoading();
    Util::OpenRayMask();
    Util::CloseRayMask();
    engine.RunFrames(2);
    EXPECT_FALSE(ran);
    // The whole list is compared, so the two ray mask calls must log no warning of their own.
    EXPECT_EQ(log.Texts(LogLevel::Warning),
              (std::vector<std::string>{"待补充：ShowWaitLoading", "待补充：HideWaitLoading"}));
}

TEST_F(UtilNode, HiddenNodesKeepRunning) {
    ComponentRegistry::Register<Recording>();
    auto* rec = a->AddComponent<Recording>();
    rec->journal = &journal;
    rec->label = "a";
    engine.Frame(1 / 60.0f);

    NodeExtension::SetHide(*a);
    EXPECT_EQ(a->GetTransform().LocalScale(), Vec3(0, 0, 0));
    EXPECT_TRUE(a->ActiveSelf());
    // Counting starts after a first frame has run, so exactly one more update per frame is
    // expected while the node is hidden.
    int updates = journal.Count("a.Update");
    engine.RunFrames(3);
    EXPECT_EQ(journal.Count("a.Update"), updates + 3);

    // Starting from 2 shows that SetShow sets the scale to 1 and does not bring back an earlier
    // value.
    a->GetTransform().SetLocalScale({2, 2, 2});
    NodeExtension::SetShow(a->GetTransform());
    EXPECT_EQ(a->GetTransform().LocalScale(), Vec3(1, 1, 1));
    NodeExtension::SetShowState(a->GetTransform(), false);
    EXPECT_EQ(a->GetTransform().LocalScale(), Vec3(0, 0, 0));
    NodeExtension::SetShowState(*a, true);
    EXPECT_EQ(a->GetTransform().LocalScale(), Vec3(1, 1, 1));
    NodeExtension::SetHide(b->GetTransform());
    EXPECT_EQ(b->GetTransform().LocalScale(), Vec3(0, 0, 0));
    NodeExtension::SetShow(*b);
    EXPECT_EQ(b->GetTransform().LocalScale(), Vec3(1, 1, 1));
    NodeExtension::SetShowState(*b, false);
    EXPECT_EQ(b->GetTransform().LocalScale(), Vec3(0, 0, 0));
}
