// The debug overlay over a headless engine (its frames built undrawn): the toggle key and the
// three-finger tap, and input it takes (a click on a panel, keys typed into a field) kept from
// the game's UI and input state.
#include "engine/platform/debug_overlay.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "engine/input/input_module.h"
#include "engine/input/programmatic_input.h"
#include "engine/render/screen.h"
#include "engine/settings/settings_store.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_module.h"
#include "tests/temp_dir.h"

namespace {

struct OverlayFixture : ::testing::Test {
    Engine engine;
    ProgrammaticInput* source = nullptr;
    InputModule* input = nullptr;
    DebugOverlay* overlay = nullptr;
    int clicks = 0;  // the game's full-screen button

    void SetUp() override {
        Screen::SetSize(1280, 720);
        RegisterUIComponents();
        auto programmatic = std::make_unique<ProgrammaticInput>();
        source = programmatic.get();
        input = &engine.AddModule(std::make_unique<InputModule>(std::move(programmatic)));
        engine.AddModule(std::make_unique<UIModule>());
        overlay = &engine.AddModule(std::make_unique<DebugOverlay>());

        Scene& scene = engine.GetScene();
        SceneNode* canvas = scene.CreateNode("Canvas");
        canvas->AddComponent<CanvasScaler>()->referenceResolution = {1280, 720};
        canvas->AddComponent<Canvas>();
        SceneNode* n = scene.CreateNode("Everywhere", &canvas->GetTransform());
        auto* r = n->AddComponent<RectTransform>();
        r->anchorMin = {0, 0};
        r->anchorMax = {1, 1};
        r->sizeDelta = {0, 0};
        n->AddComponent<Image>();
        n->AddComponent<Button>()->onClick.AddListener([this] { ++clicks; });
        Frames(2);
    }

    void Frames(int n) { engine.RunFrames(n); }
    void Click(Vec2 p) {
        source->SetPointer(false, p);
        Frames(1);
        source->SetPointer(true, p);
        Frames(1);
        source->SetPointer(false, p);
        Frames(2);
    }
    // Presses the key; true when the game's input state saw it held.
    bool Type(const char* key) {
        source->SetKey(key, true);
        Frames(1);
        bool seen = input->State().Key(key);
        source->SetKey(key, false);
        Frames(1);
        return seen;
    }
    Vec2 Centre(const Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }
};

}  // namespace

TEST_F(OverlayFixture, TheToggleKeyShowsAndHidesItAndNeverReachesTheGame) {
    EXPECT_FALSE(overlay->Shown());
    EXPECT_FALSE(overlay->WindowRect("Time"));
    EXPECT_FALSE(Type(DebugOverlay::ToggleKey));
    EXPECT_TRUE(overlay->Shown());
    Frames(2);
    EXPECT_TRUE(overlay->WindowRect("Time"));
    EXPECT_FALSE(Type(DebugOverlay::ToggleKey));
    EXPECT_FALSE(overlay->Shown());
}

TEST_F(OverlayFixture, AClickOnAPanelDoesNotReachTheGameUIButElsewhereItDoes) {
    Type(DebugOverlay::ToggleKey);
    Frames(2);
    auto time = overlay->WindowRect("Time");
    ASSERT_TRUE(time);
    Vec2 onPanel = Centre(*time);

    Click(onPanel);
    EXPECT_EQ(clicks, 0);
    Click({640, 360});  // between the panels
    EXPECT_EQ(clicks, 1);

    // Hidden, the overlay takes nothing: the same point reaches the button.
    Type(DebugOverlay::ToggleKey);
    Click(onPanel);
    EXPECT_EQ(clicks, 2);
}

TEST_F(OverlayFixture, KeysTypedIntoAFieldStayInTheOverlay) {
    TempDir dir;
    auto store = SettingsStore::Open(dir.Path());
    SettingsStore::SetMain(store.get());
    store->SetInt("volume", 3);
    Type(DebugOverlay::ToggleKey);
    Frames(2);
    // A shown overlay leaves keys to the game until one of its fields has the keyboard.
    EXPECT_TRUE(Type("a"));

    auto settings = overlay->WindowRect("Settings");
    ASSERT_TRUE(settings);
    // The first row's number field: under the title bar, at the panel's left.
    Click({settings->x + 60, settings->y + settings->height - 42});
    EXPECT_FALSE(Type("a"));
    EXPECT_FALSE(Type("left"));
    EXPECT_EQ(clicks, 0);
    SettingsStore::SetMain(nullptr);
}

// The fingers come as the input state's touch events, from the same queue as everything else;
// how long they were held is counted in the frames' unscaled seconds.
TEST_F(OverlayFixture, AThreeFingerTapToggles) {
    struct Case {
        int fingers;
        int heldFrames;  // at 1/60 s
        bool toggles;
    };
    for (Case c : {Case{3, 12, true}, Case{3, 54, false}, Case{2, 12, false}, Case{4, 12, false}}) {
        SCOPED_TRACE(testing::Message() << c.fingers << " fingers for " << c.heldFrames
                                        << " frames");
        bool before = overlay->Shown();
        auto touch = [&](InputEventKind kind) {
            for (int i = 0; i < c.fingers; ++i) {
                InputEvent e{kind, {100.0f + 50 * float(i), 100}};
                e.finger = 10 + i;
                input->State().Post(e);
            }
        };
        touch(InputEventKind::TouchDown);
        Frames(c.heldFrames);
        touch(InputEventKind::TouchUp);
        Frames(1);
        EXPECT_EQ(overlay->Shown(), c.toggles ? !before : before);
        EXPECT_EQ(clicks, 0);
    }
}

// The wheel and typed text reach the overlay through the queue too: the wheel over a panel is
// its own, elsewhere the game's.
TEST_F(OverlayFixture, TheWheelOverAPanelStaysInTheOverlay) {
    Type(DebugOverlay::ToggleKey);
    Frames(2);
    auto settings = overlay->WindowRect("Settings");
    ASSERT_TRUE(settings);
    auto wheel = [&](Vec2 at) {
        source->SetPointer(false, at);
        Frames(2);
        source->Scroll(1);
        Frames(1);
        return input->State().ScrollDelta();
    };
    EXPECT_EQ(wheel(Centre(*settings)), 0);
    EXPECT_EQ(wheel({1270, 10}), 1);
}

TEST_F(OverlayFixture, PauseHoldsTheGameClockAndStepAdvancesItByOneFrame) {
    Type(DebugOverlay::ToggleKey);
    Frames(2);
    auto time = overlay->WindowRect("Time");
    ASSERT_TRUE(time);
    // The buttons' row on the panel (16 pixel text): Pause, then Step, under the slider and
    // the clock line.
    float row = time->y + time->height - 87;
    Vec2 pause{time->x + 32, row}, step{time->x + 86, row};

    Click(pause);
    EXPECT_TRUE(engine.Clock().Held());
    double held = engine.Clock().Time();
    Frames(5);
    EXPECT_EQ(engine.Clock().Time(), held);

    Click(step);
    EXPECT_NEAR(engine.Clock().Time() - held, FrameClock::StepLength, 1e-6);
    EXPECT_TRUE(engine.Clock().Held());

    Click(pause);  // now "Resume"
    EXPECT_FALSE(engine.Clock().Held());
    EXPECT_EQ(clicks, 0);
}

namespace {
// Keys pressed and released within one poll, as fast typing at a low frame rate gives.
struct QuickTaps final : InputSource {
    std::vector<std::string> keys;
    void Poll(InputState& state) override {
        for (const std::string& k : keys) {
            state.KeyDown(k);
            state.KeyUp(k);
        }
        keys.clear();
    }
};
}  // namespace

TEST_F(OverlayFixture, AKeyTappedWithinOneFrameStillEditsAField) {
    TempDir dir;
    auto store = SettingsStore::Open(dir.Path());
    SettingsStore::SetMain(store.get());
    store->SetInt("volume", 35);
    Type(DebugOverlay::ToggleKey);
    Frames(2);
    auto settings = overlay->WindowRect("Settings");
    ASSERT_TRUE(settings);
    Click({settings->x + 60, settings->y + settings->height - 42});  // into the number field

    auto taps = std::make_unique<QuickTaps>();
    QuickTaps* source = taps.get();
    input->SetSource(std::move(taps));
    for (const char* key : {"end", "backspace", "return"}) {
        source->keys.push_back(key);
        Frames(2);
    }
    EXPECT_EQ(store->GetInt("volume", 0), 3);
    SettingsStore::SetMain(nullptr);
}
