// Pointer routing, hit tests, buttons and the pointer-over answer.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/log/log.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/node_template.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"
#include "tests/engine/ui_fixture.h"

namespace {

// Writes every pointer event it receives into a shared list.
class PointerProbe : public Component,
                     public IPointerDownHandler,
                     public IDragHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler {
    TARVO_COMPONENT("Test::PointerProbe")
public:
    // Has to be set before the first pointer event arrives, since Log dereferences it with no null
    // check; Probe in the fixture below does that. The probe does not own the list.
    std::vector<std::string>* events = nullptr;
    bool throwOnDown = false;
    void OnPointerDown(PointerEventData& d) override {
        // Recorded before the throw, so a test can still see that a failing handler was reached.
        Log("down", d);
        if (throwOnDown) throw std::runtime_error("broken handler");
    }
    void OnDrag(PointerEventData& d) override { Log("drag", d); }
    void OnPointerUp(PointerEventData& d) override { Log("up", d); }
    void OnPointerClick(PointerEventData& d) override { Log("click", d); }

private:
    void Log(const char* what, const PointerEventData& d) {
        // One entry reads node name, event, then x cut down to a whole number: a press at (645,
        // 360) on Stick becomes "Stick.down@645". Vertical position is left out, so tests that
        // tell points apart do it by x.
        events->push_back(Name() + "." + what + "@" + std::to_string(int(d.position.x)));
    }
};

// The target of a scene-data click binding.
class ClickTarget : public Component {
    // The operations registered in SetUp and the bindings in the tests look the type up by this
    // same string, so a rename has to reach all of them.
    TARVO_COMPONENT("Test::ClickTarget")
public:
    int hits = 0;
    // Optional: while it is null the "Hit" operation just counts. Tests point it at a list that
    // the code listeners also write to, which makes the order of calls visible.
    std::vector<std::string>* order = nullptr;
};

// An invisible area that only catches touches, the way game code derives from Graphic.
class TouchArea : public Graphic {
    TARVO_COMPONENT("Test::TouchArea")
public:
    // Shared by both overrides, so it shows that the virtual calls arrive here but not which of
    // the two was made.
    int dirtyCalls = 0;
    void SetVerticesDirty() override { ++dirtyCalls; }
    void SetMaterialDirty() override { ++dirtyCalls; }

protected:
    // Leaves no geometry behind, while the graphic still has a rectangle and can be hit.
    void OnPopulateMesh(UIMesh& mesh) override { mesh.Clear(); }
};

// Reads the pointer-over answer during the every-frame hooks, as builder input code does.
class OverProbe : public Component {
    TARVO_COMPONENT("Test::OverProbe")
public:
    std::vector<bool> seen;
    // Adds one answer per frame, so the index in the list is the number of the frame fed by the
    // test. It needs a current event system, as the result of Current() is used unchecked.
    void Update() override { seen.push_back(EventSystem::Current()->IsPointerOverGameObject()); }
};

// Fixture for the pointer tests. Probes attached through Probe() append to one shared list, so a
// comparison with the whole list checks the order across nodes as well as the absence of extra
// events. GoogleTest builds a new fixture for each test, so the list starts empty.
struct UIEvents : UIFixture {
    std::vector<std::string> events;

    void SetUp() override {
        UIFixture::SetUp();
        ComponentRegistry::Register<ClickTarget>();
        ComponentRegistry::Register<PointerProbe>();
        ComponentRegistry::RegisterOperation("Test::ClickTarget", "Hit", [](Component& c) {
            // The registry hands over a plain Component; the cast holds because the operation is
            // registered under ClickTarget's own type name.
            auto& t = static_cast<ClickTarget&>(c);
            ++t.hits;
            if (t.order) t.order->push_back("binding");
        });
        // An operation that exists but throws, for checking that one failing binding does not stop
        // those after it.
        ComponentRegistry::RegisterOperation("Test::ClickTarget", "Fail", [](Component&) {
            throw std::runtime_error("operation failed");
        });
    }

    // Returns the probe so that a test can change it afterwards, for example to make it throw or
    // to give it a list of its own.
    PointerProbe* Probe(SceneNode* n) {
        auto* p = n->AddComponent<PointerProbe>();
        p->events = &events;
        return p;
    }
    // Turns the topmost hit into a name that can be compared; a miss gives "none", so no test node
    // should carry that name.
    std::string TopName(Vec2 p) {
        Graphic* g = EventSystem::Raycast(scene, p);
        return g ? g->Name() : "none";
    }
};

// The points follow from the sizes: A is centred on (640, 360) and spans x 540 to 740, B is moved
// right by 100 and spans 640 to 840. So 680 lies in both, 560 in A alone, and 640 is A's centre
// and exactly B's left edge, which counts as a hit. The steps build on each other, so their order
// matters.
TEST_F(UIEvents, TopMostGraphicFollowsSiblingOrderNestingAndCanvasOrder) {
    SceneNode* canvas = MakeCanvas("Canvas");
    Image* a = MakeImage(canvas, "A", {200, 200});
    Image* b = MakeImage(canvas, "B", {200, 200}, {100, 0});
    Image* child = MakeImage(&a->Node(), "AChild", {50, 50});
    const Vec2 overlap{680, 360}, onlyA{560, 360}, aCentre{640, 360};

    EXPECT_EQ(TopName(overlap), "B");  // later sibling draws on top
    EXPECT_EQ(TopName(onlyA), "A");
    EXPECT_EQ(TopName({100, 100}), "none");
    EXPECT_EQ(TopName(aCentre), "B");  // B covers A's child as well
    b->GetTransform().SetAsFirstSibling();
    EXPECT_EQ(TopName(overlap), "A");
    EXPECT_EQ(TopName(aCentre), "AChild");  // a child draws over its parent

    // What does not catch the pointer is passed through to what lies below.
    child->raycastTarget = false;
    EXPECT_EQ(TopName(aCentre), "A");
    // The group sits on A and takes A out of the hit test, which uncovers B at its left edge.
    a->Node().AddComponent<CanvasGroup>()->blocksRaycasts = false;
    EXPECT_EQ(TopName(aCentre), "B");
    b->Node().SetActive(false);
    EXPECT_EQ(TopName(aCentre), "none");
    b->Node().SetActive(true);
    b->GetTransform().SetLocalScale({0, 0, 0});  // hidden by scale
    EXPECT_EQ(TopName(aCentre), "none");
    b->GetTransform().SetLocalScale({1, 1, 1});

    // A canvas with a higher sorting order wins although it comes first in the hierarchy.
    SceneNode* popups = MakeCanvas("Popups", 5);
    popups->GetTransform().SetAsFirstSibling();
    MakeImage(popups, "Dialog", {20, 20});
    EXPECT_EQ(TopName(aCentre), "Dialog");
    // Below the first canvas's order now, so the hierarchy still has no say and B is on top again.
    popups->GetComponent<Canvas>()->sortingOrder = -1;
    EXPECT_EQ(TopName(aCentre), "B");

    std::vector<std::string> all;
    // The full list runs from the topmost graphic down. A and its child lie under the point too
    // but are missing, because the group and raycastTarget let the pointer through.
    for (Graphic* g : EventSystem::RaycastAll(scene, aCentre)) all.push_back(g->Name());
    EXPECT_EQ(all, (std::vector<std::string>{"B", "Dialog"}));
}

// Stick spans x 540 to 740 and Other 990 to 1090, so the pointer ends up well inside another node
// that has a handler. Other records nothing, and Stick gets its up but no click, because the
// release was not over it.
TEST_F(UIEvents, PressDragAndReleaseGoToTheNodeThatTookThePress) {
    SceneNode* canvas = MakeCanvas();
    Image* stick = MakeImage(canvas, "Stick", {200, 200});
    Probe(&stick->Node());
    Image* icon = MakeImage(&stick->Node(), "Icon", {40, 40});  // no handler: bubbles up
    (void)icon;
    Image* other = MakeImage(canvas, "Other", {100, 100}, {400, 0});
    Probe(&other->Node());

    Press({640, 360});
    Hold({640, 360});  // no movement, no drag
    Hold({700, 360});
    Hold({1040, 360});  // over Other now: the drag still goes to Stick
    Release({1040, 360});
    EXPECT_EQ(events, (std::vector<std::string>{"Stick.down@640", "Stick.drag@700",
                                                "Stick.drag@1040", "Stick.up@1040"}));

    // Press and release in one frame over the same node is a click.
    events.clear();
    Feed(true, false, true, {645, 360});
    EXPECT_EQ(events,
              (std::vector<std::string>{"Stick.down@645", "Stick.up@645", "Stick.click@645"}));

    // A drag threshold holds drags back until the pointer has moved far enough.
    events.clear();
    // Measured from the press point: 645 is 5 pixels away and gives no drag, 655 is 15 away and
    // does. The click still follows, so having dragged does not cancel it when the release is over
    // the same node.
    ui.Events().dragThreshold = 10;
    Press({640, 360});
    Hold({645, 360});
    Hold({655, 360});
    Release({655, 360});
    EXPECT_EQ(events, (std::vector<std::string>{"Stick.down@640", "Stick.drag@655", "Stick.up@655",
                                                "Stick.click@655"}));
}

// A drag in progress goes to the handlers the node has at each frame: one added mid-drag
// joins, a disabled one is left out, a destroyed one is never called.
TEST_F(UIEvents, DragsReachTheHandlersTheNodeHasAtEachFrame) {
    SceneNode* canvas = MakeCanvas();
    Image* stick = MakeImage(canvas, "Stick", {200, 200});
    PointerProbe* first = Probe(&stick->Node());
    Press({640, 360});
    Hold({650, 360});
    std::vector<std::string> second;
    PointerProbe* late = Probe(&stick->Node());
    // Probe() attached the shared list; a separate one shows which of the two components on the
    // node got each drag.
    late->events = &second;
    Hold({660, 360});
    // From here the first probe gets nothing more, not even the release, so its list ends at 660.
    first->SetEnabled(false);
    Hold({670, 360});
    Destroy(late);
    Hold({680, 360});  // destroyed at the end of this frame, after its drag
    Hold({690, 360});
    // No handler is left to take the release: one is disabled and the other destroyed. That is why
    // neither expected list ends with an "up".
    Release({690, 360});
    EXPECT_EQ(events,
              (std::vector<std::string>{"Stick.down@640", "Stick.drag@650", "Stick.drag@660"}));
    EXPECT_EQ(second,
              (std::vector<std::string>{"Stick.drag@660", "Stick.drag@670", "Stick.drag@680"}));
}

TEST_F(UIEvents, AThrowingHandlerIsLoggedAndTheFrameGoesOn) {
    SceneNode* canvas = MakeCanvas();
    Image* img = MakeImage(canvas, "Broken", {100, 100});
    Probe(&img->Node())->throwOnDown = true;
    // Created before the press so that the error logged during that frame is caught.
    LogCapture log;
    Press({640, 360});
    Release({640, 360});
    EXPECT_EQ(log.Count(LogLevel::Error, "broken handler"), 1);
    // The exception costs neither the press nor its target: the same node still gets the release
    // and the click.
    EXPECT_EQ(events,
              (std::vector<std::string>{"Broken.down@640", "Broken.up@640", "Broken.click@640"}));
}

TEST_F(UIEvents, ButtonClicksReachCodeListenersOnlyWhenPressedAndReleasedOnIt) {
    SceneNode* canvas = MakeCanvas();
    Image* img = MakeImage(canvas, "Start", {200, 80});
    auto* button = img->Node().AddComponent<Button>();
    SceneNode* label = scene.CreateNode("Label", &img->GetTransform());
    label->AddComponent<Text>()->text = "开始";
    // No RectTransform is added by hand here; the line relies on the node having one once Text is
    // on it.
    label->GetComponent<RectTransform>()->sizeDelta = {100, 30};
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    // Adds 10 where the first listener adds 1, so the total tells who ran: 11 means both, and 12
    // after the removal means just the first ran again.
    int second = button->onClick.AddListener([&] { clicks += 10; });

    Click({640, 360});
    EXPECT_EQ(clicks, 11);
    button->onClick.RemoveListener(second);
    Click({640, 360});  // on the label: the press bubbles up to the button
    EXPECT_EQ(clicks, 12);

    struct Case {
        const char* name;
        Vec2 press, release;
        bool interactable, groupInteractable;
        int expected;
    };
    const Case cases[] = {
        {"released elsewhere", {640, 360}, {100, 100}, true, true, 0},
        {"pressed elsewhere", {100, 100}, {640, 360}, true, true, 0},
        {"not interactable", {640, 360}, {640, 360}, false, true, 0},
        {"group not interactable", {640, 360}, {640, 360}, true, false, 0},
        {"pressed and released on it", {700, 340}, {590, 380}, true, true, 1},
    };
    // Placed on the canvas rather than on the button, so the case that turns it off shows a group
    // reaching the controls below it.
    auto* group = canvas->AddComponent<CanvasGroup>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks = 0;
        // Both flags are written for every case, so none inherits a setting from the one before.
        // The button covers x 540 to 740 and y 320 to 400; the last case moves from (700, 340) to
        // (590, 380), staying inside, and still counts as a click.
        button->interactable = c.interactable;
        group->interactable = c.groupInteractable;
        Press(c.press);
        Hold(c.release);
        Release(c.release);
        EXPECT_EQ(clicks, c.expected);
    }
}

TEST_F(UIEvents, SceneBindingsCallRegisteredOperationsBeforeCodeListeners) {
    SceneNode* canvas = MakeCanvas();
    SceneNode* root = scene.CreateNode("Root");
    auto* target = root->AddComponent<ClickTarget>();
    std::vector<std::string> order;
    target->order = &order;

    Image* img = MakeImage(canvas, "Start", {200, 80});
    auto* button = img->Node().AddComponent<Button>();
    // A binding names its target by node, component type and operation, and all three are resolved
    // when the click happens. The broken ones further down each spoil a different part.
    button->onClick.bindings.push_back({Ref<SceneNode>(root), "Test::ClickTarget", "Hit"});
    button->onClick.AddListener([&] { order.push_back("listener"); });
    Click({640, 360});
    EXPECT_EQ(target->hits, 1);
    EXPECT_EQ(order, (std::vector<std::string>{"binding", "listener"}));

    // Broken bindings are reported with the button's path and the binding's index; the
    // remaining calls still run.
    button->onClick.bindings = {{Ref<SceneNode>(root), "Test::ClickTarget", "Missing"},
                                {Ref<SceneNode>(root), "Test::Absent", "Hit"},
                                {Ref<SceneNode>(), "Test::ClickTarget", "Hit"},
                                {Ref<SceneNode>(root), "Test::ClickTarget", "Fail"},
                                {Ref<SceneNode>(root), "Test::ClickTarget", "Hit"}};
    LogCapture log;
    // The capture and the cleared list cover just the second click. Replacing the bindings left
    // the code listener in place, so it is expected again.
    order.clear();
    Click({640, 360});
    EXPECT_EQ(
        log.Count(
            LogLevel::Error,
            "/Canvas/Start: Button onClick[0]: 'Test::ClickTarget' has no operation 'Missing'"),
        1);
    EXPECT_EQ(log.Count(LogLevel::Error, "onClick[1]: no component 'Test::Absent' on '/Root'"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "onClick[2]: the target node is not set"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "operation failed"), 1);
    // One hit from the first click and one from the last binding in the list, which runs although
    // the four before it fail.
    EXPECT_EQ(target->hits, 2);
    EXPECT_EQ(order, (std::vector<std::string>{"binding", "listener"}));
}

TEST_F(UIEvents, CopiedButtonsBindToTheCopiedTarget) {
    SceneNode* canvas = MakeCanvas();
    RectTransform* panel =
        MakeRect(canvas, "Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 400});
    auto* handler = panel->Node().AddComponent<ClickTarget>();
    Image* img = MakeImage(&panel->Node(), "Close", {100, 100});
    auto* button = img->Node().AddComponent<Button>();
    button->onClick.bindings.push_back(
        {Ref<SceneNode>(&panel->Node()), "Test::ClickTarget", "Hit"});

    // Taken while the panel is still active and before it is turned off below. The binding's
    // target is the panel itself, inside the copied tree, so the copy has to point at its own
    // root.
    auto tmpl = NodeTemplate::FromNode(panel->Node(), "Panel");
    // The original covers the same spot as the copy; turned off, it leaves the click to the copied
    // button.
    panel->Node().SetActive(false);
    SceneNode* copy = scene.Instantiate(*tmpl, &canvas->GetTransform());
    Click({640, 360});
    EXPECT_EQ(handler->hits, 0);
    // A copied binding that still named the original panel would leave this at 0.
    EXPECT_EQ(copy->GetComponent<ClickTarget>()->hits, 1);
}

TEST_F(UIEvents, PointerOverAnswersForTheFrameBeingPlayed) {
    SceneNode* canvas = MakeCanvas();
    Image* button = MakeImage(canvas, "ModeButton", {100, 100});
    Image* decoration = MakeImage(canvas, "Decoration", {100, 100}, {300, 0});
    decoration->raycastTarget = false;
    auto* probe = scene.CreateNode("Input")->AddComponent<OverProbe>();
    EXPECT_EQ(EventSystem::Current(), &ui.Events());

    Press({640, 360});    // over the button
    Release({940, 360});  // over a picture that does not catch the pointer
    Press({100, 100});    // over nothing
    // Three calls, three frames, one answer each. The assert stops the test before the indexing
    // below can run past the end of a shorter list.
    ASSERT_EQ(probe->seen.size(), 3u);
    EXPECT_TRUE(probe->seen[0]);
    EXPECT_FALSE(probe->seen[1]);
    EXPECT_FALSE(probe->seen[2]);
    // Follows the last frame, whose pointer was at (100, 100), over nothing.
    EXPECT_EQ(ui.Events().PointerOverNode(), nullptr);
    Hold({640, 360});
    EXPECT_EQ(ui.Events().PointerOverNode(), &button->Node());
}

TEST_F(UIEvents, InvisibleGraphicsCatchTouchesWithoutDrawing) {
    SceneNode* canvas = MakeCanvas();
    Image* picture = MakeImage(canvas, "Picture", {300, 300});
    // The area spans x 590 to 690 on top of the picture, which spans 490 to 790. So 640 hits both
    // and the area wins, while 500 hits the picture alone.
    RectTransform* areaRect =
        MakeRect(canvas, "Area", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100});
    auto* area = areaRect->Node().AddComponent<TouchArea>();
    auto* button = areaRect->Node().AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });

    Click({640, 360});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(TopName({640, 360}), "Area");
    EXPECT_EQ(TopName({500, 360}), "Picture");
    UIMesh mesh;
    area->BuildMesh(mesh);
    // Empty geometry does not stop the area from being clicked above: the hit test goes by the
    // rectangle, not by the mesh.
    EXPECT_TRUE(mesh.vertices.empty());
    EXPECT_GT(area->dirtyCalls, 0);  // the overrides were called instead of the base hints
    picture->BuildMesh(mesh);
    EXPECT_EQ(mesh.TriangleCount(), 2u);
}

TEST_F(UIEvents, WorldSpaceCanvasesCatchThePointerThroughTheirCameraBelowOverlays) {
    SceneNode* camNode = scene.CreateNode("Main Camera");
    // The canvas below names no camera of its own, so it has to find this one, which the tag marks
    // as the main camera.
    camNode->tag = "MainCamera";
    camNode->AddComponent<Camera>();
    // Built detached so that render mode, scale and size are set before the scene takes the node
    // in. Adopt takes over ownership, and the pointer it returns is used from then on.
    auto tree = std::make_unique<SceneNode>("WorldCanvas");
    tree->GetTransform().SetPosition({0, 0, 10});
    tree->GetTransform().SetLocalScale({0.01f, 0.01f, 0.01f});
    tree->AddComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
    tree->AddComponent<RectTransform>()->sizeDelta = {400, 400};  // 4 x 4 world units
    tree->AddComponent<Image>();
    SceneNode* world = scene.Adopt(std::move(tree));

    EXPECT_EQ(TopName({640, 360}), "WorldCanvas");
    EXPECT_EQ(TopName({5, 5}), "none");  // outside the 4 x 4 square as seen from 10 units
    world->GetTransform().SetPosition({0, 0, -10});  // behind the camera
    EXPECT_EQ(TopName({640, 360}), "none");
    // Back in view, so the overlay checked next has something to win against.
    world->GetTransform().SetPosition({0, 0, 10});

    SceneNode* canvas = MakeCanvas();
    MakeImage(canvas, "Hud", {50, 50});
    EXPECT_EQ(TopName({640, 360}), "Hud");
}

}  // namespace
