// The primary pointer and keys frame by frame through the input module, the
// programmatic source, and the SDL event source's mapping of mouse, touch and keys.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/settings/settings_store.h"
#include "tests/temp_dir.h"
#include "engine/app/engine.h"
#include "engine/input/input.h"
#include "engine/input/input_module.h"
#include "engine/input/programmatic_input.h"
#include "engine/platform/sdl_input_source.h"

namespace {

// Down and up are edges that hold for one frame, while held is the level between them. The frame
// of a press has down and held both true; the frame of a release has only up.
struct PointerFrame {
    bool down, held, up;
    Vec2 position;
};

// Reads through the static Input calls that game code uses, not through InputState, so it also
// covers the way from the module's state to those calls.
PointerFrame Read() {
    return {Input::GetMouseButtonDown(0), Input::GetMouseButton(0), Input::GetMouseButtonUp(0),
            Input::MousePosition()};
}

// Compares field by field, so a failure tells which flag or position differs.
void ExpectFrame(const PointerFrame& got, const PointerFrame& want) {
    EXPECT_EQ(got.down, want.down);
    EXPECT_EQ(got.held, want.held);
    EXPECT_EQ(got.up, want.up);
    EXPECT_EQ(got.position, want.position);
}

// Member order matters: the initializer of input calls engine.AddModule, so engine has to be
// declared, and so constructed, first.
struct InputFixture : ::testing::Test {
    Engine engine;
    // Borrowed. SetUp hands the source over to the module, so a test that replaces the source must
    // not use pad afterwards.
    ProgrammaticInput* pad = nullptr;
    InputModule& input = engine.AddModule(std::make_unique<InputModule>());

    void SetUp() override {
        auto source = std::make_unique<ProgrammaticInput>();
        // Taken before the move, because a moved-from unique_ptr is null.
        pad = source.get();
        input.SetSource(std::move(source));
    }
};

TEST_F(InputFixture, PointerReportsDownHeldAndUpInTheirFrames) {
    struct Step {
        bool down;
        Vec2 at;
        PointerFrame expected;
    };
    // The source is given only the button's level, so the edges must come from comparing frames:
    // rows two and three both pass true, yet only row two reports down. The last two rows do the
    // same for up.
    std::vector<Step> steps = {
        {false, {5, 5}, {false, false, false, {5, 5}}},
        {true, {10, 20}, {true, true, false, {10, 20}}},
        {true, {30, 40}, {false, true, false, {30, 40}}},
        {false, {30, 40}, {false, false, true, {30, 40}}},
        {false, {30, 40}, {false, false, false, {30, 40}}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        pad->SetPointer(steps[i].down, steps[i].at);
        engine.Frame(1.0f / 60);
        ExpectFrame(Read(), steps[i].expected);
    }
    EXPECT_EQ(Input::GetMouseButton(1), false);
}

TEST_F(InputFixture, AQuickTapWithinOneFrameIsSeenOverTwo) {
    InputState& state = input.State();
    // Without a source the later engine.Frame brings no input of its own, so what it reports can
    // only be the releases left waiting in the state.
    input.SetSource(nullptr);
    state.BeginFrame();
    state.PointerDown({1, 2});
    state.PointerUp({1, 2});
    // The press and the release spell the key differently on purpose: names match whatever their
    // case, or the release would belong to another key.
    state.KeyDown("Space");
    state.KeyUp("space");
    // Applies the presses but holds both releases back. Applying all four events here would end
    // the frame with nothing held, and code that polls GetKey would miss the tap.
    state.EndFrame(0.1f);
    ExpectFrame(Read(), {true, true, false, {1, 2}});
    EXPECT_TRUE(Input::GetKeyDown("space"));
    EXPECT_TRUE(Input::GetKey("SPACE"));
    EXPECT_FALSE(Input::GetKeyUp("space"));

    engine.Frame(1.0f / 60);
    ExpectFrame(Read(), {false, false, true, {1, 2}});
    EXPECT_FALSE(Input::GetKey("space"));
    EXPECT_TRUE(Input::GetKeyUp("space"));
}

TEST_F(InputFixture, AxesComeThroughTheModuleOnUnscaledTime) {
    Time::SetTimeScale(0);  // a paused game still steers its menus and camera
    pad->SetKey("Right", true);
    engine.Frame(0.1f);
    // The smoothed axis covers 3 units a second, so 0.1 s of real time gives 0.3; scaled time
    // would be 0 and leave it at 0. The raw axis jumps straight to 1.
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.3f, 1e-5);
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1);
    pad->SetKey("right", false);
    engine.Frame(0.1f);
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0);
}

// No engine or module is created here, so the static calls have to answer false and 0 instead of
// reaching for a state.
TEST(InputWithoutModule, EverythingIsIdle) {
    EXPECT_FALSE(Input::GetMouseButton());
    EXPECT_FALSE(Input::GetKey("a"));
    EXPECT_EQ(Input::GetAxis("Vertical"), 0);
}

// SDL events as the window would deliver them, translated into the state.
struct SdlSourceFixture : ::testing::Test {
    std::unique_ptr<SdlInputSource> source;
    InputState state;

    void SetUp() override {
        // Every expected position below rests on this size: it flips SDL's downward y and scales
        // finger fractions to pixels.
        state.SetScreenSize({800, 600});
        source = std::make_unique<SdlInputSource>();
    }
    // One whole frame: events go onto SDL's own queue, Poll translates them into the state, and
    // EndFrame applies them. Checks are therefore made after it returns.
    void Frame(std::initializer_list<SDL_Event> events) {
        state.BeginFrame();
        // The loop copies each event because list elements are const and SDL_PushEvent takes a
        // non-const pointer. SDL keeps its own copy, so the local may go away.
        for (SDL_Event e : events) SDL_PushEvent(&e);
        source->Poll(state);
        state.EndFrame(0.1f);
    }
    // Takes window pixels with y pointing down. The default which stands for a real mouse;
    // SDL_TOUCH_MOUSEID marks an event SDL made from a touch.
    static SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.which = which;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    // Takes x and y as fractions of the window from 0 to 1, with y pointing down, not as pixels.
    static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    static SDL_Event Key(Uint32 type, SDL_Keycode sym) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        return e;
    }
};

TEST_F(SdlSourceFixture, MouseAndFirstFingerDriveThePointerWithYUp) {
    Frame({Mouse(SDL_MOUSEBUTTONDOWN, 100, 50)});
    EXPECT_TRUE(state.PointerPressed());
    // 600 - 50 = 550.
    EXPECT_EQ(state.PointerPosition(), (Vec2{100, 550}));
    Frame({Mouse(SDL_MOUSEBUTTONUP, 100, 50)});
    EXPECT_TRUE(state.PointerReleased());

    // Mouse events SDL makes from touches are ignored: the finger events count.
    Frame({Finger(SDL_FINGERDOWN, 7, 0.25f, 0.25f),
           Mouse(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_TOUCH_MOUSEID)});
    EXPECT_TRUE(state.PointerPressed());
    // 0.25 of 800 is 200, and 600 - 0.25 * 600 is 450. Had the mouse event counted, the pointer
    // would be at (1, 599).
    EXPECT_EQ(state.PointerPosition(), (Vec2{200, 450}));
    // A second finger does not take the pointer over.
    Frame({Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f), Finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f),
           Finger(SDL_FINGERUP, 8, 0.9f, 0.9f)});
    EXPECT_TRUE(state.PointerHeld());
    EXPECT_FALSE(state.PointerReleased());
    // Finger 7 at the middle of the window. Following finger 8 would give about (720, 60), and its
    // lift would have released the pointer.
    EXPECT_EQ(state.PointerPosition(), (Vec2{400, 300}));
    Frame({Finger(SDL_FINGERUP, 7, 0.5f, 0.5f)});
    EXPECT_TRUE(state.PointerReleased());
}

// What only the debug overlay reads comes through the same queue: typed text and every
// finger (the pointer follows the first one alone).
TEST_F(SdlSourceFixture, TypedTextAndEveryFingerArePostedForTheOverlay) {
    std::vector<InputEvent> seen;
    // Returning true still lets the event be applied, as the pointer position checked at the end
    // shows.
    state.SetTap([&](const InputEvent& e) {
        seen.push_back(e);
        return true;
    });
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "é");
    Frame({text, Finger(SDL_FINGERDOWN, 4, 0.25f, 0.5f), Finger(SDL_FINGERDOWN, 9, 0.75f, 0.5f)});
    std::vector<InputEventKind> kinds;
    // Screen size events pass through the same tap and are left out, so the comparison covers only
    // text and fingers.
    for (const InputEvent& e : seen)
        if (e.kind != InputEventKind::ScreenSize) kinds.push_back(e.kind);
    // Three SDL events become four: the first finger posts its touch and then a pointer press, the
    // second only its touch.
    const std::vector<InputEventKind> expected = {InputEventKind::Text, InputEventKind::TouchDown,
                                                  InputEventKind::PointerDown,
                                                  InputEventKind::TouchDown};
    ASSERT_EQ(kinds, expected);
    // Searches from the back to reach the second finger. The ASSERT above guarantees a match, so
    // the iterator can be dereferenced.
    auto touch = std::find_if(seen.rbegin(), seen.rend(), [](const InputEvent& e) {
        return e.kind == InputEventKind::TouchDown;
    });
    EXPECT_EQ(touch->finger, 9);
    EXPECT_EQ(touch->position, (Vec2{600, 300}));
    auto typed = std::find_if(seen.begin(), seen.end(),
                              [](const InputEvent& e) { return e.kind == InputEventKind::Text; });
    EXPECT_EQ(typed->key, "é");
    EXPECT_EQ(state.PointerPosition(), (Vec2{200, 300}));  // the first finger's
    // The tap refers to seen, a local that is destroyed before the fixture's state, so it is
    // removed first.
    state.SetTap(nullptr);
}

TEST_F(SdlSourceFixture, KeysByNameAndFocusLossReleasesThem) {
    Frame({Key(SDL_KEYDOWN, SDLK_LEFT), Key(SDL_KEYDOWN, SDLK_w)});
    EXPECT_TRUE(state.KeyPressed("left"));
    EXPECT_TRUE(state.Key("w"));
    EXPECT_EQ(state.AxisRaw("Horizontal"), -1);
    EXPECT_EQ(state.AxisRaw("Vertical"), 1);

    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    // A key let go while another window has the focus may never be reported here, so losing focus
    // has to release it. It counts as a real release, with its KeyReleased edge.
    Frame({focus});
    EXPECT_FALSE(state.Key("left"));
    EXPECT_TRUE(state.KeyReleased("w"));

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Frame({quit});
    EXPECT_TRUE(state.QuitRequested());
}

// The app going to the background (or ending) is a moment progress must reach the disk.
TEST_F(SdlSourceFixture, GoingToTheBackgroundFlushesTheSettings) {
    TempDir dir;
    for (Uint32 type : {Uint32(SDL_APP_WILLENTERBACKGROUND), Uint32(SDL_APP_TERMINATING)}) {
        auto store = SettingsStore::Open(dir.Path());
        SettingsStore::SetMain(store.get());
        // The value differs between the two rounds, so what the first left on disk cannot pass for
        // the second's.
        store->SetInt("CurLevelIndex", int(type));
        SDL_Event e{};
        e.type = type;
        Frame({e});
        EXPECT_FALSE(store->HasPendingChanges());
        // A second store opened on the same folder reads what reached the disk, not what the first
        // holds in memory.
        EXPECT_EQ(SettingsStore::Open(dir.Path())->GetInt("CurLevelIndex"), int(type));
        // Cleared before store is destroyed at the end of the round, or the main pointer would
        // outlive it.
        SettingsStore::SetMain(nullptr);
    }
}

}  // namespace
