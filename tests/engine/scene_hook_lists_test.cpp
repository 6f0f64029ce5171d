// The every-frame hooks reach exactly the started, enabled components on active nodes, in
// hierarchy order, however the tree was rearranged or changed during the walk.
#include <gtest/gtest.h>

#include <functional>

#include "engine/app/engine.h"
#include "tests/engine/recording_component.h"

namespace {

// Runs `act` in its Update, after recording it.
class Actor : public Recording {
    TARVO_COMPONENT("Test::Actor")
public:
    std::function<void()> act;
    void Update() override {
        Recording::Update();
        if (act) act();
    }
};

// Overrides Update in a base that is not Component; the derived type adds nothing.
class UpdatingBase : public Component {
public:
    int updates = 0;
    void Update() override { ++updates; }
};
class FromUpdatingBase final : public UpdatingBase {
    TARVO_COMPONENT("Test::FromUpdatingBase")
};

struct HookLists : ::testing::Test {
    Journal journal;
    Engine engine;
    Scene& scene = engine.GetScene();

    template <class T = Recording>
    T* Add(SceneNode* node, const std::string& label) {
        auto* r = node->AddComponent<T>();
        r->journal = &journal;
        r->label = label;
        return r;
    }
    std::vector<std::string> UpdatesOfOneFrame() {
        journal.lines.clear();
        engine.Frame(1 / 60.0f);
        std::vector<std::string> out;
        for (auto& l : journal.lines)
            if (l.size() > 7 && l.compare(l.size() - 7, 7, ".Update") == 0)
                out.push_back(l.substr(0, l.size() - 7));
        return out;
    }
};

TEST_F(HookLists, FollowHierarchyOrderAfterNodesAreMovedAndReordered) {
    SceneNode* a = scene.CreateNode("A");
    SceneNode* b = scene.CreateNode("B");
    SceneNode* c = scene.CreateNode("C");
    Add(a, "a");
    Add(b, "b");
    Add(c, "c");
    Add(b, "b2");  // a second component on one node runs after the first
    EXPECT_EQ(UpdatesOfOneFrame(), (std::vector<std::string>{"a", "b", "b2", "c"}));

    c->GetTransform().SetAsFirstSibling();
    a->GetTransform().SetParent(&b->GetTransform());
    EXPECT_EQ(UpdatesOfOneFrame(), (std::vector<std::string>{"c", "b", "b2", "a"}));

    // A node created later but placed first among its siblings runs first.
    SceneNode* d = scene.CreateNode("D", &b->GetTransform());
    Add(d, "d");
    d->GetTransform().SetAsFirstSibling();
    engine.Frame(1 / 60.0f);  // d starts
    EXPECT_EQ(UpdatesOfOneFrame(), (std::vector<std::string>{"c", "b", "b2", "d", "a"}));
}

TEST_F(HookLists, ChangesMadeByAnEarlierHookOfTheSameWalkCount) {
    SceneNode* first = scene.CreateNode("First");
    SceneNode* hidden = scene.CreateNode("Hidden");
    SceneNode* woken = scene.CreateNode("Woken");
    auto* actor = Add<Actor>(first, "first");
    Add(hidden, "hidden");
    Recording* late = Add(woken, "woken");
    engine.Frame(1 / 60.0f);  // every one has started
    late->SetEnabled(false);
    EXPECT_EQ(UpdatesOfOneFrame(), (std::vector<std::string>{"first", "hidden"}));

    // Deactivated before its turn: skipped; re-enabled before its turn: reached.
    actor->act = [&] {
        hidden->SetActive(false);
        late->SetEnabled(true);
    };
    EXPECT_EQ(UpdatesOfOneFrame(), (std::vector<std::string>{"first", "woken"}));

    // Added during the walk: started in a later phase, updated from the next frame on.
    actor->act = [&] {
        actor->act = nullptr;
        Add(scene.CreateNode("New"), "new");
    };
    EXPECT_EQ(UpdatesOfOneFrame(), (std::vector<std::string>{"first", "woken"}));
    EXPECT_EQ(journal.Count("new.Start"), 0);
    EXPECT_EQ(UpdatesOfOneFrame(), (std::vector<std::string>{"first", "woken", "new"}));

    // Back on: listed again in its place.
    hidden->SetActive(true);
    EXPECT_EQ(UpdatesOfOneFrame(), (std::vector<std::string>{"first", "hidden", "woken", "new"}));
}

// Components that woke but could not start yet (their node was turned off before the first
// frame, or they are disabled) wait through any number of frames, and start on the frame their
// node or their enable comes back, also when a hook of another component brings it back.
TEST_F(HookLists, WaitingComponentsStartOnTheFrameTheyCanWhateverTheWait) {
    SceneNode* mark = scene.CreateNode("Mark");
    Add(mark, "mark");
    mark->SetActive(false);
    Recording* off = Add(scene.CreateNode("Off"), "off");
    off->SetEnabled(false);
    auto* actor = Add<Actor>(scene.CreateNode("Actor"), "actor");
    engine.RunFrames(30);
    EXPECT_EQ(journal.Count("mark.Start"), 0);
    EXPECT_EQ(journal.Count("off.Start"), 0);

    mark->SetActive(true);
    EXPECT_EQ(UpdatesOfOneFrame(), (std::vector<std::string>{"mark", "actor"}));
    EXPECT_EQ(journal.Count("mark.Start"), 1);

    actor->act = [&] {
        actor->act = nullptr;
        off->SetEnabled(true);
    };
    EXPECT_EQ(UpdatesOfOneFrame(), (std::vector<std::string>{"mark", "actor"}));
    EXPECT_EQ(UpdatesOfOneFrame(), (std::vector<std::string>{"mark", "off", "actor"}));
    EXPECT_EQ(journal.Count("off.Start"), 1);
    EXPECT_EQ(journal.Count("mark.Start"), 0);  // once only
}

TEST_F(HookLists, AHookOverriddenInAnIntermediateBaseIsCalled) {
    auto* c = scene.CreateNode("N")->AddComponent<FromUpdatingBase>();
    engine.RunFrames(3);
    EXPECT_EQ(c->updates, 3);
    EXPECT_EQ(c->HookMask(), HookUpdate);
}

TEST_F(HookLists, DestroyedComponentsLeaveTheListsAtTheEndOfTheFrame) {
    SceneNode* n = scene.CreateNode("N");
    Recording* gone = Add(n, "gone");
    Add(scene.CreateNode("Stays"), "stays");
    engine.Frame(1 / 60.0f);
    Destroy(gone);
    EXPECT_EQ(UpdatesOfOneFrame(), (std::vector<std::string>{"gone", "stays"}));
    EXPECT_EQ(UpdatesOfOneFrame(), (std::vector<std::string>{"stays"}));
    Destroy(scene.Find("Stays"));
    engine.Frame(1 / 60.0f);
    EXPECT_TRUE(UpdatesOfOneFrame().empty());
}

}  // namespace
