// The floating on-screen stick, pressed by fingers and by the finger scripts hold it with.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/input.h"
#include "engine/input/input_module.h"
#include "engine/input/input_state.h"
#include "engine/input/programmatic_input.h"
#include "engine/ui/button.h"
#include "engine/ui/floating_joystick.h"
#include "engine/ui/pointer_state.h"
#include "tests/engine/ui_fixture.h"

namespace {

// How game code extends the stick: a callback after each release.
class NotifyingJoystick : public FloatingJoystick {
    TARVO_COMPONENT("Test::NotifyingJoystick")
public:
    int releases = 0;
    void OnPointerUp(PointerEventData& data) override {
        FloatingJoystick::OnPointerUp(data);
        ++releases;
    }
};

struct UIJoystick : UIFixture {
    FloatingJoystick* stick = nullptr;
    RectTransform* background = nullptr;
    RectTransform* handle = nullptr;

    // The stick's area is the left half of the screen; its background is 200 x 200 canvas
    // units, so its radius is 100 units.
    template <class T = FloatingJoystick>
    T* MakeStick(SceneNode* canvas) {
        RectTransform* area = MakeRect(canvas, "Joystick", {0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0});
        Image* catcher = area->Node().AddComponent<Image>();
        catcher->color = {1, 1, 1, 0};  // transparent, still catches the pointer
        background = MakeRect(&area->Node(), "Background", {0, 0}, {0, 0}, {0.5f, 0.5f}, {200, 200},
                              {150, 150});
        background->Node().AddComponent<Image>()->raycastTarget = false;
        handle = MakeRect(&background->Node(), "Handle", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f},
                          {80, 80});
        handle->Node().AddComponent<Image>()->raycastTarget = false;
        T* s = area->Node().AddComponent<T>();
        s->background = Ref<RectTransform>(background);
        s->handle = Ref<RectTransform>(handle);
        stick = s;
        return s;
    }

    void ExpectStick(float h, float v) {
        EXPECT_NEAR(stick->Horizontal(), h, 1e-4f);
        EXPECT_NEAR(stick->Vertical(), v, 1e-4f);
    }
};

// A finger that goes down and moves on before the frame reads it: the stick is
// anchored where the press began and reads the move, whatever order the source
// reported the motion in.
TEST_F(UIJoystick, APressAndAMoveInOneFrameAnchorAtThePressAndReadTheMove) {
    MakeStick(MakeCanvas());
    engine.Frame(1 / 60.0f);
    struct Case {
        const char* name;
        bool moveFirst;  // a motion to the press point reported before the press
    };
    for (Case c : {Case{"press then move", false}, Case{"move, press, move", true}}) {
        SCOPED_TRACE(c.name);
        InputState input;
        input.BeginFrame();
        if (c.moveFirst) input.PointerMove({300, 200});
        input.PointerDown({300, 200});
        input.PointerMove({350, 250});
        input.EndFrame(1 / 60.0f);
        ASSERT_TRUE(input.PointerPressPosition().has_value());
        ui.FeedPointer(ReadPointer(input));
        engine.Frame(1 / 60.0f);
        Vec2 centre = background->ScreenCenter();
        EXPECT_NEAR(centre.x, 300, 1e-3f);
        EXPECT_NEAR(centre.y, 200, 1e-3f);
        ExpectStick(0.5f, 0.5f);

        input.BeginFrame();
        input.PointerUp({350, 250});
        input.EndFrame(1 / 60.0f);
        EXPECT_FALSE(input.PointerPressPosition().has_value());
        ui.FeedPointer(ReadPointer(input));
        engine.Frame(1 / 60.0f);
        ExpectStick(0, 0);
    }
}

TEST_F(UIJoystick, PressPlacesTheBackgroundAndDragsReadTheOffsetInRadii) {
    MakeStick(MakeCanvas());
    engine.Frame(1 / 60.0f);
    EXPECT_FALSE(background->Node().ActiveSelf());  // hidden until pressed

    Press({300, 200});
    EXPECT_TRUE(background->Node().ActiveSelf());
    Vec2 centre = background->ScreenCenter();
    EXPECT_NEAR(centre.x, 300, 1e-3f);
    EXPECT_NEAR(centre.y, 200, 1e-3f);
    ExpectStick(0, 0);

    struct Case {
        Vec2 pointer;
        float h, v;
    };
    const float d = std::sqrt(0.5f);
    const Case cases[] = {
        {{350, 200}, 0.5f, 0},    // half a radius to the right
        {{300, 125}, 0, -0.75f},  // down
        {{300, 400}, 0, 1},       // two radii up: scaled to length 1
        {{400, 300}, d, d},       // one radius along the diagonal
        {{1200, 200}, 1, 0},      // far outside the stick's area, still dragged
        {{300, 200}, 0, 0},       // back on the centre
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pointer.x << "," << c.pointer.y);
        Hold(c.pointer);
        ExpectStick(c.h, c.v);
        // The handle follows within the background.
        EXPECT_NEAR(handle->AnchoredPosition().x, c.h * 100, 1e-2f);
        EXPECT_NEAR(handle->AnchoredPosition().y, c.v * 100, 1e-2f);
    }

    Hold({350, 250});
    Release({350, 250});
    ExpectStick(0, 0);
    EXPECT_EQ(handle->AnchoredPosition(), (Vec2{0, 0}));
    EXPECT_FALSE(background->Node().ActiveSelf());
}

TEST_F(UIJoystick, RadiusIsMeasuredOnScreenWhenTheCanvasIsScaled) {
    Screen::SetSize(2560, 1440);  // scale factor 2: the radius is 200 pixels
    MakeStick(MakeCanvas());
    Press({600, 400});
    Hold({700, 400});
    ExpectStick(0.5f, 0);
    Hold({600, 200});
    ExpectStick(0, -1);
}

TEST_F(UIJoystick, DeadZoneAxisOptionsAndVisibilityAreSettings) {
    MakeStick(MakeCanvas());
    stick->deadZone = 0.2f;
    stick->hideWhenReleased = false;
    Press({300, 300});
    Hold({315, 300});
    ExpectStick(0, 0);  // 0.15 radius: inside the dead zone
    Hold({330, 300});
    ExpectStick(0.3f, 0);
    stick->axisOptions = AxisOptions::Horizontal;
    Hold({330, 360});
    ExpectStick(0.3f, 0);
    Release({330, 360});
    EXPECT_TRUE(background->Node().ActiveSelf());  // stays where the last press put it
}

TEST_F(UIJoystick, PressesOnControlsAboveTheStickLeaveItAlone) {
    SceneNode* canvas = MakeCanvas();
    MakeStick(canvas);
    Image* info = MakeImage(canvas, "InfoButton", {100, 100}, {-500, 250});  // at (140, 610)
    int clicks = 0;
    info->Node().AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    engine.Frame(1 / 60.0f);
    Press({140, 610});
    Hold({200, 610});
    ExpectStick(0, 0);
    EXPECT_FALSE(background->Node().ActiveSelf());
    Release({140, 610});
    EXPECT_EQ(clicks, 1);
}

TEST_F(UIJoystick, DerivedSticksExtendThePointerHandlers) {
    auto* s = MakeStick<NotifyingJoystick>(MakeCanvas());
    Press({300, 200});
    Hold({400, 200});
    ExpectStick(1, 0);
    Release({400, 200});
    ExpectStick(0, 0);
    EXPECT_EQ(s->releases, 1);
}

}  // namespace

// Scripts and the autopilot hold the stick by deflection through a finger: a press where the
// stick is and a move by its radius on screen, which the stick reads as a player's finger.
struct FingerOnStick : UIJoystick {
    ProgrammaticInput* pad = nullptr;
    void SetUp() override {
        UIJoystick::SetUp();
        auto source = std::make_unique<ProgrammaticInput>();
        pad = source.get();
        engine.AddModule(std::make_unique<InputModule>(std::move(source)));
    }
};

TEST_F(FingerOnStick, TheStickReadsTheDeflectionHeldOnAScaledCanvas) {
    Screen::SetSize(2560, 1440);  // scale factor 2: the radius is 200 pixels
    MakeStick(MakeCanvas());
    engine.Frame(1 / 60.0f);
    const float d = std::sqrt(0.5f);
    struct Case {
        Vec2 deflection;
        float h, v;
    } cases[] = {{{0.5f, 0}, 0.5f, 0}, {{0.3f, -0.4f}, 0.3f, -0.4f}, {{-1, 1}, -d, d}, {{0, 0}, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.deflection.x << ", " << c.deflection.y);
        pad->SetStick(c.deflection);
        engine.Frame(1 / 60.0f);
        EXPECT_TRUE(Input::GetMouseButton());
        ExpectStick(c.h, c.v);
    }
    // The press went down where the background was, at its centre on screen.
    Vec2 centre = background->ScreenCenter();
    EXPECT_NEAR(centre.x, 300, 1e-3f);
    EXPECT_NEAR(centre.y, 300, 1e-3f);
    pad->SetStick(std::nullopt);
    engine.Frame(1 / 60.0f);
    EXPECT_TRUE(Input::GetMouseButtonUp());
    ExpectStick(0, 0);
}

// A finger cannot press through a panel over the stick: it waits, as a player does, and
// a pointer press of the same source waits for the stick to be lifted.
TEST_F(FingerOnStick, AFingerWaitsForAPanelOverTheStickAndAPressWaitsForTheFinger) {
    MakeStick(MakeCanvas());
    SceneNode* over = MakeCanvas("Panel", 1);
    Image* panel = MakeImage(over, "Cover", {1280, 720});
    engine.Frame(1 / 60.0f);
    pad->SetStick(Vec2{1, 0});
    engine.RunFrames(3, 1 / 60.0f);
    EXPECT_FALSE(Input::GetMouseButton());
    ExpectStick(0, 0);

    panel->Node().SetActive(false);
    engine.Frame(1 / 60.0f);
    EXPECT_TRUE(Input::GetMouseButtonDown());
    ExpectStick(1, 0);

    pad->SetPointer(true, {1000, 500});
    engine.Frame(1 / 60.0f);
    EXPECT_FALSE(Input::GetMouseButtonDown());
    ExpectStick(1, 0);
    pad->SetStick(std::nullopt);
    engine.RunFrames(3, 1 / 60.0f);
    EXPECT_TRUE(Input::GetMouseButton());
    EXPECT_EQ(Input::MousePosition(), (Vec2{1000, 500}));
    ExpectStick(0, 0);
}
