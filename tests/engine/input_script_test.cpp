// Input scripts: parsing with errors that name the file and line, and the replay
// frame by frame through the input module.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/app/engine.h"
#include "engine/input/input.h"
#include "engine/input/input_module.h"
#include "engine/input/scripted_input.h"
#include "engine/io/read_file.h"
#include "engine/log/log.h"
#include "tests/engine/fake_stick.h"

namespace {

// Checks input scripts from text to played frames. ParseInputScript turns text into a list of
// commands that remember their line, or returns nothing and fills in an error; LoadInputScript
// does the same from a file. ScriptedInput then plays such a list as the source of an InputModule,
// advancing with each engine frame. It asks callbacks for the screen point of a UI path, mode
// button or world position, and a command whose point is not found is skipped and recorded.
// ReplayFixture joins these steps, and its Load must run before any frame is played.
TEST(InputScriptParse, ReadsEveryCommandSkippingCommentsAndBlankLines) {
    const char* text =
        "# builder demo\n"
        "\n"
        "wait 10\n"
        "stick -0.5 1   # full up, half left\n"
        "click /Canvas/Splash/Start Button (1)\n"
        "key Left Shift\n"
        "mode special\n"
        "press 2 3.5\n"
        "  drag -1 4\n"
        "release\r\n";
    std::string error;
    auto script = ParseInputScript(text, "demo.txt", &error);
    ASSERT_TRUE(script) << error;
    const auto& c = script->commands;
    // Ten lines give eight commands: the comment line and the blank line leave nothing in the
    // list.
    ASSERT_EQ(c.size(), 8u);
    using K = ScriptCommandKind;
    EXPECT_EQ(c[0].kind, K::Wait);
    EXPECT_EQ(c[0].frames, 10);
    EXPECT_EQ(c[0].line, 3);
    EXPECT_EQ(c[1].kind, K::Stick);
    EXPECT_EQ(c[1].values, (Vec2{-0.5f, 1}));
    EXPECT_EQ(c[2].kind, K::Click);
    // The path is the whole rest of the line, so spaces and brackets inside it survive.
    EXPECT_EQ(c[2].text, "/Canvas/Splash/Start Button (1)");
    EXPECT_EQ(c[3].kind, K::Key);
    EXPECT_EQ(c[3].text, "Left Shift");
    EXPECT_EQ(c[4].kind, K::Mode);
    EXPECT_EQ(c[4].text, "special");
    EXPECT_EQ(c[5].kind, K::Press);
    EXPECT_EQ(c[5].values, (Vec2{2, 3.5f}));
    EXPECT_EQ(c[6].kind, K::Drag);
    EXPECT_EQ(c[6].values, (Vec2{-1, 4}));
    EXPECT_EQ(c[7].kind, K::Release);
    // This line ends in "\r\n". The carriage return has to be dropped, or `release`, which takes
    // no arguments, would be refused for having one.
    EXPECT_EQ(c[7].line, 10);
}

TEST(InputScriptParse, TownCommandsBecomeControlsZoomAndClipboard) {
    std::string error;
    auto script = ParseInputScript("mode bulldoze\nundo\nredo\nzoom -1.5\ncopy-code\n"
                                   "paste-code TV1.abc\n",
                                   "s.txt", &error);
    ASSERT_TRUE(script) << error;
    using K = ScriptCommandKind;
    const auto& c = script->commands;
    // Six lines become eight commands because `paste-code` expands into three: clipboard, paste
    // and paste-confirm.
    ASSERT_EQ(c.size(), 8u);
    EXPECT_EQ(c[0].kind, K::Mode);
    EXPECT_EQ(c[0].text, "bulldoze");
    EXPECT_EQ(c[1].kind, K::Control);
    EXPECT_EQ(c[1].text, "undo");
    EXPECT_EQ(c[2].text, "redo");
    EXPECT_EQ(c[3].kind, K::Zoom);
    // The wheel steps of a zoom are kept in the x of `values`.
    EXPECT_EQ(c[3].values.x, -1.5f);
    EXPECT_EQ(c[4].text, "copy");
    // A paste puts the code on the clipboard, presses "Paste code", then answers the question.
    EXPECT_EQ(c[5].kind, K::Clipboard);
    EXPECT_EQ(c[5].text, "TV1.abc");
    EXPECT_EQ(c[6].text, "paste");
    EXPECT_FALSE(c[6].optional);
    EXPECT_EQ(c[7].text, "paste-confirm");
    EXPECT_TRUE(c[7].optional);
    EXPECT_EQ(c[7].line, 6);
}

TEST(InputScriptParse, ReportsTheFirstBadLineWithFileAndLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    std::vector<Case> cases = {
        {"wait 1\njump 3", "input: s.txt:2: unknown command 'jump'"},
        {"wait", "input: s.txt:1: wait: expected a number of frames"},
        {"wait 2.5", "input: s.txt:1: wait: '2.5' is not a whole number of frames"},
        {"wait -1", "input: s.txt:1: wait: '-1' is not a whole number of frames"},
        {"# ok\nstick 1", "input: s.txt:2: stick: expected 2 numbers (H V), got 1"},
        {"stick 1 up", "input: s.txt:1: stick: 'up' is not a number"},
        {"stick 1.5 0", "input: s.txt:1: stick: deflection (1.5, 0) is outside [-1, 1]"},
        {"stick nan 0", "input: s.txt:1: stick: 'nan' is not a number"},
        {"click   # no path", "input: s.txt:1: click: missing the UI path"},
        {"key", "input: s.txt:1: key: missing the key name"},
        {"mode roads",
         "input: s.txt:1: mode: expected road, house, special or bulldoze, got 'roads'"},
        {"press 1 2 3", "input: s.txt:1: press: expected 2 numbers (X Z), got 3"},
        {"\n\ndrag x 1", "input: s.txt:3: drag: 'x' is not a number"},
        {"release now", "input: s.txt:1: release: takes no arguments, got 'now'"},
        {"undo 2", "input: s.txt:1: undo: takes no arguments, got '2'"},
        {"zoom in", "input: s.txt:1: zoom: expected one number of wheel steps, got 'in'"},
        {"paste-code", "input: s.txt:1: paste-code: expected one code, got ''"},
        {"paste-code a b", "input: s.txt:1: paste-code: expected one code, got 'a b'"},
        {"focus", "input: s.txt:1: focus: expected off or on, got ''"},
        {"focus lost", "input: s.txt:1: focus: expected off or on, got 'lost'"},
        {"background now", "input: s.txt:1: background: takes no arguments, got 'now'"},
        {"key ctrl+", "input: s.txt:1: key: 'ctrl+' names no key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(ParseInputScript(c.text, "s.txt", &error));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    // What the script wrote is cut in the message after 200 characters.
    std::string error;
    EXPECT_FALSE(ParseInputScript("mode " + std::string(100000, 'r'), "s.txt", &error));
    EXPECT_EQ(error, "input: s.txt:1: mode: expected road, house, special or bulldoze, got '" +
                         std::string(200, 'r') + "... (100000 bytes in all)'");
}

// One path serves three stages in turn: a good file, the same name after removal, and a file that
// is too large.
TEST(InputScriptParse, LoadsAFileAndNamesAMissingOne) {
    auto path = std::filesystem::temp_directory_path() / "tarvo_input_script.txt";
    {
        // The inner scope closes the stream, so the text is on disk before it is loaded.
        std::ofstream out(path);
        out << "wait 2\nkey space\n";
    }
    std::string error;
    auto script = LoadInputScript(path.string(), &error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->commands.size(), 2u);
    std::filesystem::remove(path);

    EXPECT_FALSE(LoadInputScript(path.string(), &error));
    EXPECT_EQ(error, "input: " + path.string() + ": cannot read the file: No such file or directory");

    // A device that never ends and a script past the cap are refused before they fill memory.
    EXPECT_FALSE(LoadInputScript("/dev/zero", &error));
    EXPECT_EQ(error, "input: /dev/zero: cannot read the file: is not a regular file");
    {
        std::ofstream out(path);
        std::string line = "wait 1\n";
        // Writes whole lines of 7 bytes until the total passes the cap. With a cap of 10, writes
        // would start at 0 and 7 and leave 14 bytes.
        for (size_t n = 0; n <= FileRead::ScriptCap; n += line.size()) out << line;
    }
    EXPECT_FALSE(LoadInputScript(path.string(), &error));
    EXPECT_NE(error.find("is larger than"), std::string::npos) << error;
    std::filesystem::remove(path);
}

// What the script made of one frame, as the game reads it.
struct Seen {
    std::optional<Vec2> pressedAt;  // a press that moved on in its frame began here
    bool down, held, up;
    Vec2 pointer;
    bool keyDown, keyUp;
    // Positions are compared exactly, which works because the expected points are small whole
    // numbers.
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& s) {
    os << "pressed at ";
    if (s.pressedAt)
        os << s.pressedAt->x << "," << s.pressedAt->y;
    else
        os << "none";
    return os << " pointer " << s.down << s.held << s.up << " at " << s.pointer.x << ","
              << s.pointer.y << " key " << s.keyDown << s.keyUp;
}

struct ReplayFixture : ::testing::Test {
    Engine engine;
    InputModule& input = engine.AddModule(std::make_unique<InputModule>());
    ScriptedInput* player = nullptr;
    FakeStick stick;  // pressed at (300, 300), 40 pixels to a full deflection

    void Load(const char* text) {
        std::string error;
        auto script = ParseInputScript(text, "replay.txt", &error);
        ASSERT_TRUE(script) << error;
        auto source = std::make_unique<ScriptedInput>(std::move(*script));
        player = source.get();
        // Stand-ins for the UI and the camera: a known button, and ground points
        // at ten pixels a unit.
        player->resolveUiPath = [](const std::string& path) -> std::optional<Vec2> {
            if (path == "/Canvas/Start") return Vec2{100, 200};
            return std::nullopt;
        };
        player->resolveModeButton = [](const std::string& mode) -> std::optional<Vec2> {
            return mode == "road" ? std::optional<Vec2>(Vec2{50, 60}) : std::nullopt;
        };
        player->resolveWorldPoint = [](Vec3 p) -> std::optional<Vec2> {
            return Vec2{p.x * 10, p.z * 10};
        };
        input.SetSource(std::move(source));
    }
    Seen Frame() {
        engine.Frame(1.0f / 60);
        return {Input::State().PointerPressPosition(), Input::GetMouseButtonDown(),
                Input::GetMouseButton(),
                Input::GetMouseButtonUp(), Input::MousePosition(),      Input::GetKeyDown("space"),
                Input::GetKeyUp("space")};
    }
};

// The stick is held by a finger: a press on the stick that moves out to the deflection in
// the same frame, held until "stick 0 0" lifts it.
TEST_F(ReplayFixture, PlaysCommandsOnTheirFrames) {
    Load(
        "stick 0.5 1\n"
        "wait 3\n"
        "stick 0 0\n"
        "wait 1\n"
        "click /Canvas/Start\n"
        "key space\n"
        "mode road\n"
        "press 1 2\n"
        "wait 2\n"
        "drag 2 2\n"
        "release\n");
    const Vec2 start{100, 200}, road{50, 60}, p1{10, 20}, p2{20, 20}, held{320, 340};
    const std::optional<Vec2> onStick{Vec2{300, 300}}, none;
    std::vector<Seen> expected = {
        {onStick, true, true, false, held, false, false},  // stick, then wait 3 begins
        {none, false, true, false, held, false, false},    //
        {none, false, true, false, held, false, false},    // wait ends
        {none, false, false, true, held, false, false},    // stick 0 0 lifts the finger
        {none, true, true, false, start, false, false},    // click presses
        {none, false, false, true, start, false, false},   // and releases
        {none, false, false, false, start, true, false},   // key down
        {none, false, false, false, start, false, true},   // key up
        {none, true, true, false, road, false, false},     // mode road clicks its button
        {none, false, false, true, road, false, false},    //
        {none, true, true, false, p1, false, false},       // press over (1, 0, 2)
        {none, false, true, false, p1, false, false},      // wait 2: held
        {none, false, true, false, p1, false, false},      //
        {none, false, true, false, p2, false, false},      // drag
        {none, false, false, true, p2, false, false},      // release
        {none, false, false, false, p2, false, false},     // done
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        // The script is done once the release has been reported.
        EXPECT_EQ(player->Finished(), i + 1 == expected.size()) << "frame " << i + 1;
        EXPECT_EQ(Frame(), expected[i]) << "frame " << i + 1;
    }
    EXPECT_TRUE(player->Errors().empty());
}

// A finger cannot press the stick through a panel: it goes down once the stick is free. With
// no stick at all the command is skipped with an error naming its line.
TEST_F(ReplayFixture, AStickUnderAPanelIsHeldOnceFreeAndNoStickIsAnError) {
    std::optional<StickReach> free = stick.reach;
    stick.reach.reset();
    Load(
        "stick 1 0\n"
        "wait 4\n");
    EXPECT_FALSE(Frame().held);
    EXPECT_FALSE(Frame().held);
    stick.reach = free;
    Seen pressed = Frame();
    EXPECT_EQ(pressed, (Seen{Vec2{300, 300}, true, true, false, {340, 300}, false, false}));
    EXPECT_TRUE(player->Errors().empty());

    UnregisterOnScreenStick(&stick);
    Load("stick 0 1\n");
    Frame();
    ASSERT_EQ(player->Errors().size(), 1u);
    EXPECT_EQ(player->Errors()[0],
              "input: replay.txt:1: stick: there is no on-screen stick to hold; skipped");
}

// Window and application events reach the frame in order, one command a frame;
// losing focus or going to the background lets go of what was held. Key names
// take modifiers joined by '+'.
TEST_F(ReplayFixture, PostsFocusAndBackgroundEventsAndKeyCombinations) {
    Load(
        "key escape\n"
        "key ctrl+z\n"
        "key F11\n"
        "focus off\n"
        "focus on\n"
        "background\n"
        "foreground\n");
    using A = InputEventKind;
    struct Expect {
        std::vector<InputEventKind> events;
        std::vector<const char*> pressed;
    };
    const std::vector<Expect> frames = {
        {{}, {"escape"}}, {{}, {}},                  // escape down, up
        {{}, {"left ctrl", "z"}}, {{}, {}},          // ctrl+z down together, up
        {{}, {"f11"}}, {{}, {}},                     // names are case-insensitive
        {{A::FocusLost}, {}}, {{A::FocusGained}, {}}, {{A::Background}, {}},
        {{A::Foreground}, {}}, {{}, {}},
    };
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        engine.Frame(1.0f / 60);
        EXPECT_EQ(Input::State().AppEvents(), frames[i].events);
        for (const char* key : frames[i].pressed) EXPECT_TRUE(Input::GetKeyDown(key)) << key;
        if (frames[i].pressed.empty()) {
            EXPECT_FALSE(Input::GetKey("z"));
        }
    }
    EXPECT_TRUE(player->Finished());
}

TEST_F(ReplayFixture, FocusLostLetsGoOfThePointer) {
    Load(
        "press 1 1\n"
        "focus off\n"
        "press 2 2\n");
    engine.Frame(1.0f / 60);
    EXPECT_TRUE(Input::GetMouseButtonDown());
    engine.Frame(1.0f / 60);
    // The script has no release command, so this up can only come from `focus off`.
    EXPECT_TRUE(Input::GetMouseButtonUp());
    engine.Frame(1.0f / 60);
    EXPECT_TRUE(Input::GetMouseButtonDown());  // a fresh press, not a drag of the old one
    EXPECT_EQ(Input::MousePosition(), (Vec2{20, 20}));
}

TEST_F(ReplayFixture, SkipsACommandWhosePointCannotBeFoundNamingItsLine) {
    Load(
        "click /Canvas/Missing\n"
        "mode house\n"
        "click /Canvas/Start\n");
    // Has to exist before the frame below, which is when the errors are logged.
    LogCapture log;
    Seen first = Frame();
    // The two skipped commands cost no frame: the click on the third line is already pressed in
    // the first one.
    EXPECT_TRUE(first.down);
    EXPECT_EQ(first.pointer, (Vec2{100, 200}));
    ASSERT_EQ(player->Errors().size(), 2u);
    EXPECT_EQ(player->Errors()[0],
              "input: replay.txt:1: click: no UI node on screen at '/Canvas/Missing'; skipped");
    EXPECT_EQ(player->Errors()[1],
              "input: replay.txt:2: mode: no button on screen for mode 'house'; skipped");
    // Each skipped command is logged once as well as kept in Errors().
    EXPECT_EQ(log.Count(LogLevel::Error, "replay.txt:"), 2);
}

}  // namespace
