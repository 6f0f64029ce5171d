// Replays an input script (the --input file of demos, bug reports and tests):
// one command a line, '#' starts a comment.
//   wait N        N frames pass with no new command
//   stick H V     a finger holds the on-screen stick at that deflection, going down once
//                 nothing is drawn over the stick; "stick 0 0" lifts it (a click, press
//                 or drag lifts it too: it is the pointer)
//   click PATH    a pointer press and release on the centre of the UI node at PATH
//   key NAME      a key press and release; any key name SDL knows ("escape", "f11",
//                 "left", "ac back"), with modifiers joined by '+' ("ctrl+z", "alt+return")
//   focus off|on  the window loses / regains focus
//   background    the application goes to the background
//   foreground    the application comes back
//   mode M        clicks the button of builder mode M (road, house, special, bulldoze)
//   undo, redo    click the builder's undo or redo button
//   zoom F        one wheel step of F (positive zooms in)
//   copy-code     clicks the builder's "Copy code" button
//   paste-code C  puts C on the clipboard, clicks "Paste code" and then the button that
//                 confirms it (when the code was refused no confirmation shows and the
//                 script goes on)
//   press X Z     the pointer goes down over the world point (X, 0, Z)
//   drag X Z      the pointer, held, moves over the world point (X, 0, Z)
//   release       the pointer goes up
// Commands run at once, in order, until one that takes frames: wait; click, mode
// and key (the press this frame, the release the next, the script going on the
// frame after); press, drag, release, zoom, focus, background and foreground (one
// frame each).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input_source.h"
#include "engine/input/stick_finger.h"
#include "engine/math/vec.h"

enum class ScriptCommandKind {
    Wait,
    Stick,
    Click,
    Key,
    Mode,
    Press,
    Drag,
    Release,
    Control,    // a builder control by name: undo, redo, copy, paste, paste-confirm
    Zoom,       // values.x wheel steps
    Clipboard,  // puts `text` on the clipboard
    FocusOff,
    FocusOn,
    Background,
    Foreground,
};

struct ScriptCommand {
    ScriptCommandKind kind = ScriptCommandKind::Wait;
    int line = 0;      // 1-based line in the file
    int frames = 0;    // wait
    Vec2 values;       // stick (H, V); press and drag (X, Z)
    std::string text;  // click: UI path; key: key name; mode: its name; control: its name
    bool optional = false;  // control: skipped without an error when not on screen
};

struct InputScript {
    std::string file;  // as given, for messages
    std::vector<ScriptCommand> commands;
};

// Parses script text. On the first bad line returns nullopt and sets `error` to
// "input: <file>:<line>: <what was wrong>".
std::optional<InputScript> ParseInputScript(std::string_view text, const std::string& file,
                                            std::string* error);
std::optional<InputScript> LoadInputScript(const std::string& path, std::string* error);

class ScriptedInput final : public InputSource {
public:
    explicit ScriptedInput(InputScript script);

    // The app maps what the script names to screen points (pixels, y up from the
    // bottom left); nullopt when there is no such thing on screen. A command whose
    // point cannot be found is skipped with an error naming its line.
    std::function<std::optional<Vec2>(const std::string& path)> resolveUiPath;
    std::function<std::optional<Vec2>(Vec3 world)> resolveWorldPoint;
    std::function<std::optional<Vec2>(const std::string& mode)> resolveModeButton;
    std::function<std::optional<Vec2>(const std::string& control)> resolveControl;

    const InputScript& Script() const { return _script; }
    const std::vector<ScriptCommand>& Commands() const { return _script.commands; }
    size_t NextCommand() const { return _next; }  // index of the command to run next
    // Every command has run and its frames have passed.
    bool Finished() const;
    // Messages of the commands that were skipped.
    const std::vector<std::string>& Errors() const { return _errors; }

    void Poll(InputState& state) override;

private:
    enum class Pending { None, PointerUp, KeyUp };

    std::optional<Vec2> Resolve(const ScriptCommand& c);
    void Skip(const ScriptCommand& c, const std::string& what);
    void LiftStick(InputState& state);
    bool HoldStick(Vec2 deflection, InputState& state);

    InputScript _script;
    size_t _next = 0;
    int _waitFrames = 0;
    Pending _pending = Pending::None;
    std::vector<std::string> _pendingKeys;  // released the frame after their press
    bool _pointerDown = false;  // by a press, a drag or the stick's finger
    Vec2 _pointer;
    StickFinger _finger;
    std::optional<Vec2> _stickWaiting;  // a deflection to hold once the stick can be pressed
    std::vector<std::string> _errors;
};
