// The floating on-screen stick.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/button.h"
#include "engine/input/input_state.h"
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
