// Builder input: the pointer through the camera and the ground, the mode buttons and
// their bindings, and the camera mover.
#include "builder/builder_feedback.h"
#include "builder/game_manager.h"
#include "builder/input_manager.h"
#include "builder/test_scene.h"
#include "builder/ui_controller.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/outline.h"
#include "engine/ui/rect_transform.h"
#include "tests/builder/builder_fixture.h"

namespace {

// The middle of the 1280 x 720 screen set by BuilderFixture. For a camera looking straight down,
// the ray through it meets the ground right below the camera, so LookDownAt alone picks the point
// that is hit.
constexpr Vec2 ScreenCentre{640, 360};

// A camera looking straight down at (x, 0, z) from 10 units up, over a ground of 40 x 40
// around the origin, and an input manager that records what its slots are called with.
struct InputManagerTest : BuilderFixture {
    SceneNode* cameraNode = nullptr;
    InputManager* manager = nullptr;
    // Kept in the order the slots fire, so the tests check the sequence as well as the count.
    std::vector<std::string> calls;

    InputManagerTest() {
        int ground = Layers::Define("Ground");
        SceneNode* g = scene.CreateNode("Ground");
        g->layer = ground;
        g->AddComponent<PlaneCollider>()->size = {40, 40};
        // Something off the ground layers that the pointer ray must pass through.
        MakeNature({3, 0, 1});

        cameraNode = scene.CreateNode("Camera");
        cameraNode->GetTransform().SetRotation(Quat::Euler(90, 0, 0));
        auto* camera = cameraNode->AddComponent<Camera>();
        LookDownAt(2.5f, 1);

        manager = scene.CreateNode("Input")->AddComponent<InputManager>();
        manager->mainCamera = Ref<Camera>(camera);
        // The mask holds one bit per layer, so the layer index has to be shifted into place, not
        // assigned as it is.
        manager->groundMask = int(1u << ground);
        manager->OnMouseClick.Add([this](Vec3Int p) { calls.push_back("click " + p.ToString()); });
        manager->OnMouseHold.Add([this](Vec3Int p) { calls.push_back("hold " + p.ToString()); });
        manager->OnMouseUp.Add([this] { calls.push_back("up"); });
    }

    void LookDownAt(float x, float z) { cameraNode->GetTransform().SetPosition({x, 10, z}); }
    // Sets the pointer, then runs one frame to let the input manager react. Two calls in a row
    // with the button down therefore stand for a press and then a hold.
    void Pointer(bool down, Vec2 at = ScreenCentre) {
        pointer->SetPointer(down, at);
        Frame();
    }
};

// The camera stands over x = 2.5, which rounds to cell 2. The press frame reports click and hold,
// the second frame with the button down adds one more hold, and the release frame adds "up"
// without a hold.
TEST_F(InputManagerTest, PressFrameCallsClickThenHoldAtTheSameCell) {
    const std::string cell = Vec3Int{2, 0, 1}.ToString();
    Pointer(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"click " + cell, "hold " + cell}));
    Pointer(true);
    Pointer(false);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"click " + cell, "hold " + cell, "hold " + cell, "up"}));
}

TEST_F(InputManagerTest, GroundHitsRoundHalvesToEven) {
    struct Case {
        float x;
        int cell;
    };
    // Exact halves go to the even neighbour: 2.5 gives 2, while 3.5 gives 4. The negative halves
    // and the values just beside a half tell this apart from rounding halves up, which would turn
    // 2.5 into 3 and -1.5 into -1.
    for (Case c : {Case{2.5f, 2}, Case{3.5f, 4}, Case{1.5f, 2}, Case{-0.5f, 0}, Case{-1.5f, -2},
                   Case{0.49f, 0}, Case{2.51f, 3}}) {
        LookDownAt(c.x, 1);
        Pointer(false);
        auto cell = manager->RaycastGround();
        ASSERT_TRUE(cell.has_value()) << c.x;
        EXPECT_EQ(*cell, (Vec3Int{c.cell, 0, 1})) << "ground hit at x = " << c.x;
    }
}

TEST_F(InputManagerTest, MissingTheGroundGivesNoPressButTheReleaseStillCounts) {
    // The ground is 40 wide around the origin and so ends at x = 20; a ray straight down at x =
    // 100 hits nothing.
    LookDownAt(100, 1);
    Pointer(true);
    Pointer(true);
    EXPECT_TRUE(calls.empty());
    Pointer(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"up"}));
}

// Unlike a miss of the ground, a pointer over the interface also swallows the release: not even
// "up" is recorded.
TEST_F(InputManagerTest, PointerOverTheInterfaceIsIgnored) {
    SceneNode* canvas = scene.CreateNode("Canvas");
    canvas->AddComponent<CanvasScaler>();
    canvas->AddComponent<Canvas>();
    SceneNode* panel = scene.CreateNode("Panel", &canvas->GetTransform());
    panel->AddComponent<RectTransform>()->sizeDelta = {200, 200};
    panel->AddComponent<Image>();

    Pointer(true);
    Pointer(true);
    Pointer(false);
    EXPECT_TRUE(calls.empty());

    // Beside the panel the ground answers again.
    Pointer(true, {100, 100});
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(InputManagerTest, AxesAreReadEveryFrame) {
    pointer->SetKey("right", true);
    // The axis climbs towards 1 while the key is held, so the test gives it half a second before
    // reading it.
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_FLOAT_EQ(manager->CameraMovementVector().x, 1);
    EXPECT_FLOAT_EQ(manager->CameraMovementVector().y, 0);
}

// The real town scene, played through the pointer as a user would.
struct TownSceneTest : BuilderFixture {
    GameManager* game = nullptr;
    UIController* buttons = nullptr;
    InputManager* inputManager = nullptr;
    PlacementManager* placement = nullptr;

    // LoadTown runs a frame, so the components have started before they are looked up. A failed
    // assertion inside LoadTown returns from that function alone; the check on the pointers is
    // what ends the setup here.
    void SetUp() override {
        LoadTown();
        game = scene.FindComponent<GameManager>();
        buttons = scene.FindComponent<UIController>();
        inputManager = scene.FindComponent<InputManager>();
        placement = scene.FindComponent<PlacementManager>();
        ASSERT_TRUE(game && buttons && inputManager && placement);
    }

    // Depends on where the main camera is at the time of the call, so a result goes stale once the
    // camera moves.
    Vec2 ScreenOf(Vec3 world) {
        Vec3 s = Camera::Main()->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    // Press and release get a frame each, at the same point, so that both changes are seen.
    void Click(Vec2 at) {
        pointer->SetPointer(true, at);
        Frame();
        pointer->SetPointer(false, at);
        Frame();
    }
    void ClickButton(const Ref<Button>& button) {
        Click(button->GetComponent<RectTransform>()->ScreenCenter());
    }
    // The first call is the press; further calls without a Release drag the pointer on. The
    // position is kept so that Release lets go where the drag ended.
    void Hold(Vec3 world) {
        _last = ScreenOf(world);
        pointer->SetPointer(true, _last);
        Frame();
    }
    void Release() {
        pointer->SetPointer(false, _last);
        Frame();
    }
    // Returns the number of click slots and writes the other two counts through its arguments, so
    // it must run before hold and up are read.
    size_t Slots(size_t& hold, size_t& up) {
        hold = inputManager->OnMouseHold.Size();
        up = inputManager->OnMouseUp.Size();
        return inputManager->OnMouseClick.Size();
    }
    bool Outlined(const Ref<Button>& button) { return button->GetComponent<Outline>()->Enabled(); }
    // Roads are registered in the same dictionary, so its size would count them too; the node name
    // picks out the houses.
    int Houses() {
        int n = 0;
        for (auto& [p, model] : placement->structureDictionary)
            if (model->Node().name == "Structure") ++n;
        return n;
    }

private:
    Vec2 _last;
};

TEST_F(TownSceneTest, EveryCellOfTheGridIsOnScreenClearOfTheButtons) {
    // The corner cells are enough for the screen check: a flat rectangle in front of the camera
    // projects to a convex shape that stays within the bounds of its corners.
    for (Vec3 corner : {Vec3{0, 0, 0}, Vec3{29, 0, 0}, Vec3{0, 0, 29}, Vec3{29, 0, 29}}) {
        Vec2 s = ScreenOf(corner);
        EXPECT_TRUE(s.x > 0 && s.x < 1280 && s.y > 0 && s.y < 720) << corner.x << ", " << corner.z;
        EXPECT_EQ(EventSystem::Raycast(scene, s), nullptr) << corner.x << ", " << corner.z;
    }
}

TEST_F(TownSceneTest, BuilderStartsInNoModeWherePressesDoNothing) {
    size_t hold = 0, up = 0;
    EXPECT_EQ(game->mode, BuilderMode::None);
    EXPECT_EQ(Slots(hold, up), 0u);
    EXPECT_EQ(hold + up, 0u);
    for (const Ref<Button>& b : buttons->buttonList) EXPECT_FALSE(Outlined(b));
    Hold({5, 0, 5});
    Hold({8, 0, 5});
    Release();
    EXPECT_TRUE(placement->temporaryRoadobjects.empty());
    EXPECT_TRUE(placement->structureDictionary.empty());
    // The hint line asks for a tool.
    auto* hint = scene.FindComponent<BuilderFeedback>()->hintText.Get();
    ASSERT_NE(hint, nullptr);
    // Searching backwards from position 0 can match at the very start or not at all, which makes
    // this a prefix test.
    EXPECT_EQ(hint->text.rfind("Pick a tool on the left", 0), 0u) << hint->text;
}

// If choosing a mode left the earlier bindings in place, the second click would raise the counts
// to 2 and one press would be handled twice.
TEST_F(TownSceneTest, ChoosingAModeTwiceBindsEachSlotOnce) {
    size_t hold = 0, up = 0;
    ClickButton(buttons->placeRoadButton);
    ClickButton(buttons->placeRoadButton);
    EXPECT_EQ(Slots(hold, up), 1u);
    EXPECT_EQ(hold, 1u);
    EXPECT_EQ(up, 1u);
    EXPECT_TRUE(Outlined(buttons->placeRoadButton));
    EXPECT_EQ(buttons->placeRoadButton->GetComponent<Outline>()->effectColor,
              buttons->outlineColor);
    EXPECT_FALSE(Outlined(buttons->placeHouseButton));
    // The clicks on the button placed nothing.
    EXPECT_TRUE(placement->temporaryRoadobjects.empty());
    EXPECT_TRUE(placement->structureDictionary.empty());

    // House mode listens to clicks alone, so the hold and release slots of road mode must be gone.
    ClickButton(buttons->placeHouseButton);
    EXPECT_EQ(Slots(hold, up), 1u);
    EXPECT_EQ(hold, 0u);
    EXPECT_EQ(up, 0u);
    EXPECT_TRUE(Outlined(buttons->placeHouseButton));
    EXPECT_FALSE(Outlined(buttons->placeRoadButton));
}

TEST_F(TownSceneTest, RoadByDragThenOneHousePerPress) {
    ClickButton(buttons->placeRoadButton);
    Hold({5, 0, 5});
    Hold({7, 0, 5});
    Hold({9, 0, 5});
    Release();
    // The pointer visits x = 5, 7 and 9, but the road also fills the cells between them: 5 to 9 at
    // z = 5 makes five.
    EXPECT_EQ(placement->structureDictionary.size(), 5u);
    EXPECT_EQ(placement->placementGrid->RoadList().size(), 5u);

    ClickButton(buttons->placeHouseButton);
    Hold({5, 0, 6});
    Hold({6, 0, 6});
    Hold({7, 0, 6});
    Release();
    // The press at (5, 6) places a house; dragging on to x = 6 and 7 adds none, since house mode
    // has no hold slot.
    EXPECT_EQ(Houses(), 1);
    EXPECT_EQ((*placement->placementGrid)(5, 6), CellType::Structure);

    Hold({7, 0, 4});
    Release();
    EXPECT_EQ(Houses(), 2);
    EXPECT_EQ((*placement->placementGrid)(7, 4), CellType::Structure);
    // One sound for the whole road and one for each of the two houses.
    EXPECT_EQ(PlacementSounds(), 3);
}

TEST_F(TownSceneTest, ReleaseOverAButtonLeavesTheDrawingOpen) {
    ClickButton(buttons->placeRoadButton);
    Hold({5, 0, 5});
    Hold({7, 0, 5});
    // Still held, the pointer moves onto a button and is let go there.
    Vec2 button = buttons->placeHouseButton->GetComponent<RectTransform>()->ScreenCenter();
    pointer->SetPointer(true, button);
    Frame();
    pointer->SetPointer(false, button);
    Frame();
    // The release over the button never reached the road drawing, so cells 5, 6 and 7 at z = 5 are
    // still temporary and no sound has played.
    EXPECT_EQ(placement->temporaryRoadobjects.size(), 3u);
    EXPECT_TRUE(placement->structureDictionary.empty());
    EXPECT_EQ(PlacementSounds(), 0);

    // The next press on a free cell goes on from the old start.
    Hold({5, 0, 7});
    Release();
    auto* roads = scene.FindComponent<RoadManager>();
    EXPECT_FALSE(roads->placementMode);
    // The road now runs from (5, 5) to (5, 7). Eight columns are compared so that x = 6 and 7,
    // part of the abandoned stretch, are shown to be empty again.
    EXPECT_EQ(Cells(*placement)[5].substr(0, 8), ".....R..");
    EXPECT_EQ(Cells(*placement)[7].substr(0, 8), ".....R..");
    EXPECT_EQ(placement->structureDictionary.size(), 3u);
    EXPECT_EQ(PlacementSounds(), 1);
}

TEST_F(TownSceneTest, CameraMovesAlongItsThirtyDegreeTurn) {
    Transform& camera = Camera::Main()->GetTransform();
    Quat rotation = camera.Rotation();
    pointer->SetKey("right", true);
    for (int i = 0; i < 30; ++i) Frame();  // the axis has reached 1
    Vec3 before = camera.Position();
    for (int i = 0; i < 60; ++i) Frame();
    Vec3 moved = camera.Position() - before;
    // Sixty frames are one second, so at speed 5 the camera covers 5 units. Right turned by 30
    // degrees is (cos 30, 0, -sin 30), which gives about 4.33 in x and -2.5 in z.
    EXPECT_NEAR(moved.x, 5 * 0.8660254f, 1e-3f);
    EXPECT_NEAR(moved.y, 0, 1e-4f);
    EXPECT_NEAR(moved.z, -5 * 0.5f, 1e-3f);
    EXPECT_TRUE(camera.Rotation() == rotation);

    // Forward input runs along the turned forward axis.
    auto* mover = Camera::Main()->GetComponent<Bravik::CameraMovement>();
    before = camera.Position();
    // Called directly with no frame in between, so the key still held adds nothing and DeltaTime
    // is still that of the last frame.
    mover->MoveCamera({0, 0, 1});
    moved = camera.Position() - before;
    float step = 5 * Time::DeltaTime();
    EXPECT_NEAR(moved.x, 0.5f * step, 1e-4f);
    EXPECT_NEAR(moved.z, 0.8660254f * step, 1e-4f);
}

struct TestSceneMover : BuilderFixture {};

TEST_F(TestSceneMover, StepsAHundredthOfAUnitPerFrameAlongItsOwnAxes) {
    SceneNode* n = scene.CreateNode("Mover");
    n->GetTransform().SetRotation(Quat::Euler(0, 90, 0));
    n->AddComponent<TestScene>();
    pointer->SetKey("up", true);
    for (int i = 0; i < 30; ++i) Frame();  // the axis has reached 1
    Vec3 before = n->GetTransform().Position();
    Frame();
    Frame();
    // Local forward (+z) turned 90 degrees points along +x.
    Vec3 moved = n->GetTransform().Position() - before;
    EXPECT_NEAR(moved.x, 0.02f, 1e-5f);
    EXPECT_NEAR(moved.z, 0, 1e-5f);

    // Half the time scale, half the step; the frame time plays no part.
    Time::SetTimeScale(0.5f);
    before = n->GetTransform().Position();
    // This frame is six times as long as the usual one. If frame time counted, the step would be
    // 0.03 instead of 0.005.
    engine.Frame(0.1f);
    EXPECT_NEAR((n->GetTransform().Position() - before).x, 0.005f, 1e-5f);
    // The time scale is static and outlives this fixture, so it is put back for the tests that run
    // later in the same process.
    Time::SetTimeScale(1);
}

}  // namespace
