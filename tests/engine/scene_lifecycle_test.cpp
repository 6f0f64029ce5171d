/*
 * Drives a real Engine and Scene and checks the order in which component hooks run, how copying
 * and destroying nodes treats references, and which lookups see inactive nodes. Recording
 * components write lines such as "root.Awake" into a Journal, and the tests compare positions and
 * counts of those lines after stepping frames by hand. Work that the engine defers, such as Start
 * and destruction, shows up after a call to Frame or RunFrames, whereas Awake and OnEnable on
 * activation are expected straight away. Ref handles make lifetime visible: they turn empty once
 * their object is gone and throw on use.
 */
#include <gtest/gtest.h>

#include "engine/app/engine.h"
#include "engine/log/log.h"
#include "engine/scene/component_registry.h"
#include "tests/engine/recording_component.h"

namespace {

// Destroys its victim from inside Update and records whether the handle still read as alive right
// after the call, which tells deferred destruction from immediate destruction.
struct Killer : Component {
    TARVO_COMPONENT("Test::Killer")
public:
    Ref<SceneNode> victim;
    bool aliveAfterDestroyCall = false;
    void Update() override {
        // In frames after the victim is gone the handle is empty; returning here keeps the flag
        // from being overwritten with false.
        if (!victim) return;
        Destroy(victim.Get());
        aliveAfterDestroyCall = bool(victim);
    }
};

struct SceneFixture : ::testing::Test {
    Journal journal;  // outlives the engine, whose teardown still writes to it
    Engine engine;
    // Bound to the engine's own scene, so it must stay declared after engine: members are
    // initialised in declaration order.
    Scene& scene = engine.GetScene();

    void SetUp() override { ComponentRegistry::Register<Recording>(); }

    // Builds a detached tree, as a scene loader would, then adopts it.
    Recording* Add(SceneNode& node, const std::string& label) {
        auto* r = node.AddComponent<Recording>();
        // Attached after AddComponent has returned, so a hook that runs inside that call is not
        // journalled. The load test below gets its Awake lines because its tree is detached and
        // wakes on Adopt.
        r->journal = &journal;
        r->label = label;
        return r;
    }
};

TEST_F(SceneFixture, LoadWakesEveryActiveComponentInHierarchyOrderBeforeAnyStart) {
    auto tree = std::make_unique<SceneNode>("Root");
    Add(*tree, "root");
    SceneNode* a = tree->CreateChild("A");
    Add(*a, "a");
    SceneNode* a1 = a->CreateChild("A1");
    Add(*a1, "a1");
    SceneNode* b = tree->CreateChild("B");
    Add(*b, "b");
    SceneNode* off = tree->CreateChild("Off");
    off->SetActive(false);
    Add(*off, "off");
    // Ownership moves to the scene but the nodes stay where they are, so the raw pointer off
    // remains usable below.
    scene.Adopt(std::move(tree));
    engine.Frame(1 / 60.0f);

    std::vector<std::string> wakes;
    for (auto& l : journal.lines)
        if (l.find(".Awake") != std::string::npos) wakes.push_back(l);
    EXPECT_EQ(wakes, (std::vector<std::string>{"root.Awake", "a.Awake", "a1.Awake", "b.Awake"}));
    int lastWake = journal.IndexOf("b.Awake");
    for (auto* s : {"root.Start", "a.Start", "a1.Start", "b.Start"})
        EXPECT_GT(journal.IndexOf(s), lastWake) << s;
    EXPECT_EQ(journal.Count("off.Awake"), 0);

    // The inactive node wakes when it first becomes active, and only once.
    off->SetActive(true);
    EXPECT_EQ(journal.Count("off.Awake"), 1);
    // A second round of deactivating and activating must repeat OnEnable, giving two, but not
    // Awake.
    off->SetActive(false);
    off->SetActive(true);
    EXPECT_EQ(journal.Count("off.Awake"), 1);
    EXPECT_EQ(journal.Count("off.OnEnable"), 2);
}

TEST_F(SceneFixture, StartRunsOnceBeforeTheFirstEveryFrameHook) {
    SceneNode* n = scene.CreateNode("N");
    Add(*n, "n");
    engine.RunFrames(3, 0.02f);
    EXPECT_EQ(journal.Count("n.Start"), 1);
    EXPECT_LT(journal.IndexOf("n.Start"), journal.IndexOf("n.FixedUpdate"));
    EXPECT_LT(journal.IndexOf("n.Start"), journal.IndexOf("n.Update"));
    EXPECT_EQ(journal.Count("n.Update"), 3);
}

TEST_F(SceneFixture, InstantiateCopiesFieldsRemapsInnerReferencesAndWakesAtOnce) {
    SceneNode* outside = scene.CreateNode("Outside");
    SceneNode* orig = scene.CreateNode("Enemy");
    SceneNode* child = orig->CreateChild("Eye");
    Recording* rc = Add(*child, "eye");
    Recording* r = Add(*orig, "enemy");
    r->number = 7;
    r->target = Ref<SceneNode>(child);  // inside the copied tree
    r->peer = Ref<Recording>(rc);       // inside too
    rc->target = Ref<SceneNode>(outside);
    journal.lines.clear();

    SceneNode* copy = scene.Instantiate(*orig);
    EXPECT_EQ(copy->name, "Enemy(Clone)");
    auto* cr = copy->GetComponent<Recording>();
    ASSERT_NE(cr, nullptr);
    EXPECT_EQ(cr->number, 7);
    EXPECT_EQ(cr->label, "enemy");
    // Find gives null for an unknown path, so the result is checked before Node() is called on it.
    SceneNode* copyEye =
        copy->GetTransform().Find("Eye") ? &copy->GetTransform().Find("Eye")->Node() : nullptr;
    ASSERT_NE(copyEye, nullptr);
    EXPECT_EQ(copyEye->name, "Eye");  // only the root gets the suffix
    // Compared with the copy's own Eye: a plain member copy would still point at the original
    // child.
    EXPECT_TRUE(cr->target == Ref<SceneNode>(copyEye));
    EXPECT_TRUE(cr->peer == Ref<Recording>(copyEye->GetComponent<Recording>()));
    // A reference that points outside the tree keeps pointing at the original.
    EXPECT_TRUE(copyEye->GetComponent<Recording>()->target == Ref<SceneNode>(outside));
    // Copies of fields that are not declared are fresh: the journal pointer is not copied.
    EXPECT_EQ(cr->journal, nullptr);
    // The copy woke at once (its components have no journal, so count through flags).
    EXPECT_TRUE(cr->IsActiveAndEnabled());
}

TEST_F(SceneFixture, DestroyTakesEffectAtTheEndOfTheFrame) {
    SceneNode* n = scene.CreateNode("Doomed");
    SceneNode* c = n->CreateChild("Child");
    Add(*n, "n");
    Add(*c, "c");
    Ref<SceneNode> handle(n);
    Ref<SceneNode> childHandle(c);
    engine.Frame(0.02f);

    auto* k = scene.CreateNode("Killer")->AddComponent<Killer>();
    k->victim = handle;
    // Drops the first frame's lines; an n.Update found below must therefore come from the frame in
    // which the node was destroyed.
    journal.lines.clear();
    engine.Frame(0.02f);
    EXPECT_TRUE(k->aliveAfterDestroyCall);
    EXPECT_FALSE(handle);
    EXPECT_FALSE(childHandle);
    EXPECT_GE(journal.IndexOf("n.Update"), 0);  // still updated in its last frame
    EXPECT_LT(journal.IndexOf("n.OnDisable"), journal.IndexOf("n.OnDestroy"));
    EXPECT_EQ(journal.Count("c.OnDestroy"), 1);
    EXPECT_THROW(handle->name, MissingReferenceError);
    EXPECT_EQ(scene.Find("Doomed"), nullptr);
}

TEST_F(SceneFixture, DeactivatingStopsRoutinesAndRunsDisabledHooksAndHooksStop) {
    SceneNode* n = scene.CreateNode("N");
    Recording* r = Add(*n, "n");
    int steps = 0;
    // The counter is a parameter, not a capture, because a coroutine copies its parameters into
    // its own frame while captures stay in the lambda object.
    auto loop = [](int* counter) -> Routine {
        for (;;) {
            ++*counter;
            co_await NextFrame{};
        }
    };
    RoutineHandle h = r->StartRoutine(loop(&steps));
    engine.RunFrames(3);
    EXPECT_EQ(steps, 4);  // first step at once, then one per frame
    n->SetActive(false);
    EXPECT_EQ(journal.Count("n.OnDisable"), 1);
    EXPECT_FALSE(h.Running());
    int updates = journal.Count("n.Update");
    engine.RunFrames(3);
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(journal.Count("n.Update"), updates);
    n->SetActive(true);
    // One active frame would raise steps to 5 if the routine had been resumed.
    engine.RunFrames(1);
    EXPECT_EQ(steps, 4);  // a stopped routine does not come back
}

TEST_F(SceneFixture, AThrowingHookIsLoggedWithTheNodeAndTheFrameGoesOn) {
    LogCapture log;
    SceneNode* bad = scene.CreateNode("Bad");
    SceneNode* good = scene.CreateNode("Good");
    Add(*bad, "bad")->throwInUpdate = true;
    Add(*good, "good");
    engine.RunFrames(2);
    EXPECT_EQ(journal.Count("good.Update"), 2);
    EXPECT_EQ(journal.Count("good.LateUpdate"), 2);
    // Two errors for two frames: the throwing component is called again in the next frame and
    // logged again.
    EXPECT_EQ(log.Count(LogLevel::Error, "/Bad"), 2);
    EXPECT_TRUE(log.Contains("boom"));
}

TEST(SceneLookup, NamesAndTagsSeeActiveNodesOnlyPathsSeeAll) {
    Engine engine;
    Scene& scene = engine.GetScene();
    SceneNode* shop = scene.CreateNode("Shop");
    SceneNode* mark = shop->CreateChild("ObjMakingMark");
    SceneNode* bar = mark->CreateChild("RemainderWaitBar");
    SceneNode* img = bar->CreateChild("Image (1)");
    img->tag = "EnemyBirthPoint";
    // img stays active itself; it is hidden from the lookups by name and tag because an ancestor
    // is inactive.
    mark->SetActive(false);

    EXPECT_EQ(scene.Find("Image (1)"), nullptr);
    EXPECT_EQ(scene.FindWithTag("EnemyBirthPoint"), nullptr);
    Transform* found = shop->GetTransform().Find("ObjMakingMark/RemainderWaitBar/Image (1)");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(&found->Node(), img);
    EXPECT_EQ(shop->GetTransform().Find("ObjMakingMark/RemainderWaitBar/Image(1)"), nullptr);
    EXPECT_EQ(scene.FindPath("/Shop/ObjMakingMark"), mark);
    mark->SetActive(true);
    EXPECT_EQ(scene.Find("Image (1)"), img);
    EXPECT_EQ(scene.FindWithTag("EnemyBirthPoint"), img);
}

TEST(SceneLookup, ComponentsInChildrenStartWithTheNodeThenDepthFirstActiveOnly) {
    Engine engine;
    Scene& scene = engine.GetScene();
    Journal j;
    SceneNode* root = scene.CreateNode("R");
    auto label = [&](SceneNode* n, const char* l) {
        auto* r = n->AddComponent<Recording>();
        r->label = l;
    };
    SceneNode* a = root->CreateChild("A");
    SceneNode* a1 = a->CreateChild("A1");
    SceneNode* b = root->CreateChild("B");
    SceneNode* hidden = root->CreateChild("Hidden");
    // Components are added in an order unlike the hierarchy, so the expected r, a1, b must come
    // from the walk. A has no Recording and is passed through to reach A1.
    label(b, "b");
    label(a1, "a1");
    label(root, "r");
    label(hidden, "h");
    hidden->SetActive(false);
    std::vector<std::string> order;
    for (auto* r : root->GetComponentsInChildren<Recording>()) order.push_back(r->label);
    EXPECT_EQ(order, (std::vector<std::string>{"r", "a1", "b"}));
    EXPECT_EQ(root->GetComponentsInChildren<Recording>(true).size(), 4u);
}

TEST(Ref, ReadsEmptyAfterDestructionAndThrowsOnUse) {
    Engine engine;
    SceneNode* n = engine.GetScene().CreateNode("N");
    Ref<SceneNode> r(n);
    Ref<Transform> t(&n->GetTransform());
    EXPECT_TRUE(r);
    // Called between frames, so the node lives until the end of the next Frame.
    Destroy(n);
    engine.Frame(0.02f);
    EXPECT_FALSE(r);
    EXPECT_FALSE(t);
    EXPECT_TRUE(r == nullptr);
    EXPECT_THROW(r->SetActive(true), MissingReferenceError);
    // A handle that was never set throws the same error as one whose object was destroyed.
    Ref<SceneNode> never;
    EXPECT_THROW(*never, MissingReferenceError);
}

}  // namespace
