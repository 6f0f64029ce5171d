// Input script parsing and replay.
#include "engine/input/scripted_input.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "engine/input/input_state.h"
#include "engine/io/words.h"
#include "engine/io/read_file.h"
#include "engine/log/log.h"
#include "engine/os/clipboard.h"

namespace {

// Turns script text into a list of commands, then plays that list as pointer, key, wheel and
// application events, one poll per frame. Parsing stops at the first bad line and yields no
// script, while a command that fails during play is logged, skipped and followed by the next. Poll
// first sends any release left over from the previous poll, then counts down a wait, and only then
// takes commands until one of them uses up the frame. Screen points are looked up as a command
// runs, so they follow the layout of that moment.
std::string_view Trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}


// The whole string must be the number: "3x" fails because parsing stops before its end, and a
// value too large for an int fails through the error code.
bool ParseInt(std::string_view s, int& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// The finite check is needed because from_chars also accepts "inf" and "nan".
bool ParseFloat(std::string_view s, float& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

// "ctrl+z" → "left ctrl", "z": the modifiers as the keys SDL names, then the key.
// A lone "+" is the plus key.
std::vector<std::string> KeyParts(std::string_view combo) {
    std::vector<std::string> keys;
    if (combo == "+") return {"+"};
    size_t start = 0;
    // The bound includes the end itself, so a trailing plus still yields one last, empty part:
    // "ctrl+" is refused instead of being read as "ctrl".
    while (start <= combo.size()) {
        size_t plus = combo.find('+', start);
        if (plus == std::string_view::npos) plus = combo.size();
        std::string part(Trim(combo.substr(start, plus - start)));
        for (char& ch : part) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        start = plus + 1;
        // One empty part voids the whole combination; callers read the empty list as "names no
        // key".
        if (part.empty()) return {};
        // With no further plus, `plus` was set to the length, so `start` is now one past it: that
        // marks the final part.
        bool last = start > combo.size();
        if (!last) {
            if (part == "ctrl" || part == "control") part = "left ctrl";
            else if (part == "alt") part = "left alt";
            else if (part == "shift") part = "left shift";
            else if (part == "gui" || part == "cmd" || part == "super") part = "left gui";
        }
        keys.push_back(part);
    }
    return keys;
}

// Thrown while one line is parsed and caught in ParseInputScript, which puts the file name and
// line number in front.
struct LineError {
    std::string what;
};

// Reads the two numbers of stick, press and drag.
Vec2 TwoNumbers(const std::vector<std::string_view>& w, const char* names) {
    // The command word counts as one of the words, so two numbers make three.
    if (w.size() != 3)
        throw LineError{std::string(w[0]) + ": expected 2 numbers (" + names + "), got " +
                        std::to_string(w.size() - 1)};
    float a = 0, b = 0;
    for (int i = 1; i <= 2; ++i)
        if (!ParseFloat(w[i], i == 1 ? a : b))
            throw LineError{std::string(w[0]) + ": '" + Log::Field(w[i]) + "' is not a number"};
    return {a, b};
}

// An optional control that is not on screen when its turn comes is passed over without an error.
ScriptCommand Control(std::string name, bool optional = false) {
    ScriptCommand c;
    c.kind = ScriptCommandKind::Control;
    c.text = std::move(name);
    c.optional = optional;
    return c;
}

// Most lines are one command; paste-code is three.
std::vector<ScriptCommand> ParseLine(std::string_view line) {
    auto w = Words(line);
    // The caller trims the line and skips blank ones, so there is a first word and it starts at
    // the line's first character; cutting its length off below leaves just the arguments.
    std::string_view name = w[0];
    // Everything after the command word: UI paths and key names may hold spaces.
    std::string rest(Trim(line.substr(name.size())));
    ScriptCommand c;
    if (name == "wait") {
        c.kind = ScriptCommandKind::Wait;
        if (w.size() != 2) throw LineError{"wait: expected a number of frames"};
        if (!ParseInt(w[1], c.frames) || c.frames < 0)
            throw LineError{"wait: '" + Log::Field(w[1]) + "' is not a whole number of frames"};
    } else if (name == "stick") {
        c.kind = ScriptCommandKind::Stick;
        c.values = TwoNumbers(w, "H V");
        // Each axis is checked by itself, so a full diagonal such as "stick 1 1" is accepted.
        if (std::abs(c.values.x) > 1 || std::abs(c.values.y) > 1)
            throw LineError{"stick: deflection (" + std::string(w[1]) + ", " + std::string(w[2]) +
                            ") is outside [-1, 1]"};
    } else if (name == "click" || name == "key") {
        c.kind = name == "click" ? ScriptCommandKind::Click : ScriptCommandKind::Key;
        if (rest.empty())
            throw LineError{std::string(name) +
                            (name == "click" ? ": missing the UI path" : ": missing the key name")};
        c.text = rest;
        // The split serves only as a check here; the text is stored whole and split again when the
        // command runs.
        if (name == "key" && KeyParts(rest).empty())
            throw LineError{"key: '" + Log::Field(rest) + "' names no key"};
    } else if (name == "mode") {
        c.kind = ScriptCommandKind::Mode;
        if (w.size() != 2 ||
            (w[1] != "road" && w[1] != "house" && w[1] != "special" && w[1] != "bulldoze"))
            throw LineError{"mode: expected road, house, special or bulldoze, got '" +
                            Log::Field(rest) + "'"};
        c.text = w[1];
    } else if (name == "press" || name == "drag") {
        c.kind = name == "press" ? ScriptCommandKind::Press : ScriptCommandKind::Drag;
        c.values = TwoNumbers(w, "X Z");
    } else if (name == "focus") {
        if (w.size() != 2 || (w[1] != "off" && w[1] != "on"))
            throw LineError{"focus: expected off or on, got '" + Log::Field(rest) + "'"};
        c.kind = w[1] == "off" ? ScriptCommandKind::FocusOff : ScriptCommandKind::FocusOn;
    } else if (name == "background" || name == "foreground") {
        if (w.size() != 1)
            throw LineError{std::string(name) + ": takes no arguments, got '" + Log::Field(rest) +
                            "'"};
        c.kind = name == "background" ? ScriptCommandKind::Background
                                      : ScriptCommandKind::Foreground;
    } else if (name == "release") {
        c.kind = ScriptCommandKind::Release;
        if (w.size() != 1)
            throw LineError{"release: takes no arguments, got '" + Log::Field(rest) + "'"};
    } else if (name == "undo" || name == "redo" || name == "copy-code") {
        if (w.size() != 1)
            throw LineError{std::string(name) + ": takes no arguments, got '" + Log::Field(rest) +
                            "'"};
        return {Control(name == "copy-code" ? "copy" : std::string(name))};
    } else if (name == "zoom") {
        c.kind = ScriptCommandKind::Zoom;
        if (w.size() != 2 || !ParseFloat(w[1], c.values.x))
            throw LineError{"zoom: expected one number of wheel steps, got '" +
                            Log::Field(rest) + "'"};
    } else if (name == "paste-code") {
        if (w.size() != 2)
            throw LineError{"paste-code: expected one code, got '" + Log::Field(rest) + "'"};
        ScriptCommand clip;
        clip.kind = ScriptCommandKind::Clipboard;
        clip.text = w[1];
        // Setting the clipboard takes no frame, so the paste press follows in the same poll. The
        // confirm button is looked up only after that press has been released, and may be absent.
        return {clip, Control("paste"), Control("paste-confirm", true)};
    } else {
        throw LineError{"unknown command '" + Log::Field(name) +
                        "' (expected wait, stick, click, key, mode, press, drag, release, undo, "
                        "redo, zoom, copy-code, paste-code, focus, background or foreground)"};
    }
    return {c};
}

}  // namespace

// Returns the whole script or nothing; `error` may be null, and is written only on failure.
std::optional<InputScript> ParseInputScript(std::string_view text, const std::string& file,
                                            std::string* error) {
    InputScript script;
    script.file = file;
    int lineNumber = 0;
    size_t pos = 0;
    // `pos` ends one past the text's length, which stops the loop; a text ending in a newline
    // gives one more empty line, which is skipped.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        // A hash starts a comment wherever it stands, so a UI path or key name cannot contain one.
        if (size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        line = Trim(line);
        if (line.empty()) continue;
        try {
            for (ScriptCommand& c : ParseLine(line)) {
                // All commands made from one line carry its number, so a failure in any step of
                // paste-code points to the line that was written.
                c.line = lineNumber;
                script.commands.push_back(std::move(c));
            }
        } catch (const LineError& e) {
            if (error) *error = "input: " + file + ":" + std::to_string(lineNumber) + ": " + e.what;
            return std::nullopt;
        }
    }
    return script;
}

std::optional<InputScript> LoadInputScript(const std::string& path, std::string* error) {
    std::string text, why;
    if (!FileRead::ReadCapped(path, FileRead::ScriptCap, text, &why)) {
        if (error) *error = "input: " + path + ": cannot read the file: " + why;
        return std::nullopt;
    }
    return ParseInputScript(text, path, error);
}

ScriptedInput::ScriptedInput(InputScript script) : _script(std::move(script)) {}

// A release still owed counts as unfinished: after a final click, one more poll has to send the
// pointer up.
bool ScriptedInput::Finished() const {
    return _next >= _script.commands.size() && _waitFrames == 0 && _pending == Pending::None;
}

// Besides the log, the message is kept in the error list, and the script goes on with its next
// command.
void ScriptedInput::Skip(const ScriptCommand& c, const std::string& what) {
    std::string message =
        "input: " + _script.file + ":" + std::to_string(c.line) + ": " + what + "; skipped";
    Log::Error(message);
    _errors.push_back(std::move(message));
}

// Gives the screen point a command aims at, or nullopt when there is none. The reason is already
// logged by then, except for an optional control, so callers simply move on.
std::optional<Vec2> ScriptedInput::Resolve(const ScriptCommand& c) {
    std::optional<Vec2> point;
    switch (c.kind) {
        case ScriptCommandKind::Click:
            if (!resolveUiPath) {
                Skip(c, "click: no UI resolver is set");
                return std::nullopt;
            }
            point = resolveUiPath(c.text);
            if (!point) Skip(c, "click: no UI node on screen at '" + c.text + "'");
            return point;
        case ScriptCommandKind::Mode:
            if (!resolveModeButton) {
                Skip(c, "mode: no mode button resolver is set");
                return std::nullopt;
            }
            point = resolveModeButton(c.text);
            if (!point) Skip(c, "mode: no button on screen for mode '" + c.text + "'");
            return point;
        case ScriptCommandKind::Control:
            point = resolveControl ? resolveControl(c.text) : std::nullopt;
            if (!point && !c.optional) Skip(c, "no '" + c.text + "' control on screen");
            return point;
        default: {
            // The script's two numbers are X and Z on the plane of height 0, so the second one,
            // stored as `y`, becomes the world's z.
            Vec3 world{c.values.x, 0, c.values.y};
            const char* what = c.kind == ScriptCommandKind::Press ? "press" : "drag";
            if (!resolveWorldPoint) {
                Skip(c, std::string(what) + ": no world point resolver is set");
                return std::nullopt;
            }
            point = resolveWorldPoint(world);
            if (!point)
                Skip(c, std::string(what) + ": the world point (" + std::to_string(world.x) +
                            ", 0, " + std::to_string(world.z) + ") is not on screen");
            return point;
        }
    }
}

// The stick's finger is the pointer: a press elsewhere lifts it first.
void ScriptedInput::LiftStick(InputState& state) {
    // Cleared even when the finger is up; otherwise a deflection still waiting could press the
    // stick after the pointer has gone elsewhere.
    _stickWaiting.reset();
    if (!_finger.Down()) return;
    _finger.Lift(state);
    _pointerDown = false;
}

bool ScriptedInput::HoldStick(Vec2 deflection, InputState& state) {
    bool held = _finger.Hold(deflection, state);
    // The finger and script presses share one pointer, so the flag follows the finger whether or
    // not the hold succeeded.
    _pointerDown = _finger.Down();
    return held;
}

void ScriptedInput::Poll(InputState& state) {
    // Retried at every poll, ahead of releases and waits, so the stick is taken up even in the
    // middle of a long wait.
    if (_stickWaiting && HoldStick(*_stickWaiting, state)) _stickWaiting.reset();
    // The release has a poll to itself: a click goes down in one poll, up in the next, and the
    // following command runs in the third.
    if (_pending != Pending::None) {
        if (_pending == Pending::PointerUp) {
            state.PointerUp(_pointer);
            _pointerDown = false;
        } else {
            // Keys lift in the reverse of their press order: for "ctrl+z", z goes up before left
            // ctrl.
            for (auto it = _pendingKeys.rbegin(); it != _pendingKeys.rend(); ++it)
                state.KeyUp(*it);
            _pendingKeys.clear();
        }
        _pending = Pending::None;
        return;
    }
    if (_waitFrames > 0) {
        --_waitFrames;
        return;
    }
    // Inside the switch, `continue` moves to the next command within the same frame, while
    // `return` ends the frame. `_next` has already advanced, so a skipped command is not tried
    // again.
    while (_next < _script.commands.size()) {
        const ScriptCommand& c = _script.commands[_next++];
        switch (c.kind) {
            case ScriptCommandKind::Wait:
                if (c.frames == 0) continue;
                // "wait 3" uses this poll and leaves 2; the next two polls count those down, and
                // the fourth runs the next command.
                _waitFrames = c.frames - 1;  // this frame is the first of them
                return;
            case ScriptCommandKind::Stick:
                _stickWaiting.reset();
                // A zero deflection lifts the finger instead of holding the stick at its centre.
                if (c.values.x == 0 && c.values.y == 0) {
                    LiftStick(state);
                } else if (_pointerDown && !_finger.Down()) {
                    Skip(c, "stick: the pointer is down elsewhere (release it first)");
                } else if (!CurrentOnScreenStick()) {
                    Skip(c, "stick: there is no on-screen stick to hold");
                } else if (!HoldStick(c.values, state)) {
                    // Something is drawn over the stick: the finger goes down once it is gone.
                    _stickWaiting = c.values;
                }
                // The stick takes no frame of its own, so a "wait 60" after it starts in this same
                // poll.
                continue;
            case ScriptCommandKind::Key:
                _pendingKeys = KeyParts(c.text);
                // Modifiers come first in the list, so they are already down when the main key is
                // pressed.
                for (const std::string& key : _pendingKeys) state.KeyDown(key);
                _pending = Pending::KeyUp;
                return;
            case ScriptCommandKind::FocusOff:
                // As the window does: whatever was held is let go.
                state.Post({InputEventKind::FocusLost});
                state.ReleaseAll();
                _pointerDown = false;
                // ReleaseAll has lifted the pointer already, so the finger only has to drop its
                // own record of being down.
                _finger.Forget();
                _stickWaiting.reset();
                return;
            case ScriptCommandKind::FocusOn:
                state.Post({InputEventKind::FocusGained});
                return;
            case ScriptCommandKind::Background:
                state.Post({InputEventKind::Background});
                state.ReleaseAll();
                _pointerDown = false;
                _finger.Forget();
                _stickWaiting.reset();
                return;
            case ScriptCommandKind::Foreground:
                state.Post({InputEventKind::Foreground});
                return;
            case ScriptCommandKind::Zoom:
                state.Scroll(c.values.x);
                return;
            case ScriptCommandKind::Clipboard:
                Clipboard::Current().SetText(c.text);
                continue;
            case ScriptCommandKind::Click:
            case ScriptCommandKind::Control:
            case ScriptCommandKind::Mode: {
                auto point = Resolve(c);
                // Checked before the stick is lifted, so a click without a target leaves the stick
                // held and costs no frame.
                if (!point) continue;
                LiftStick(state);
                _pointer = *point;
                state.PointerMove(_pointer);
                state.PointerDown(_pointer);
                _pointerDown = true;
                _pending = Pending::PointerUp;
                return;
            }
            case ScriptCommandKind::Press:
            case ScriptCommandKind::Drag: {
                auto point = Resolve(c);
                if (!point) continue;
                LiftStick(state);
                _pointer = *point;
                // With a press already held, both commands only move the pointer; it stays down
                // over later frames until a release, a click or a loss of focus.
                state.PointerMove(_pointer);
                // A drag without a press starts the press where it is.
                if (!_pointerDown) state.PointerDown(_pointer);
                _pointerDown = true;
                return;
            }
            case ScriptCommandKind::Release:
                // A finger on the stick is not a press of the script's, so "release" leaves it
                // alone; "stick 0 0" lifts it.
                if (!_pointerDown || _finger.Down()) continue;
                state.PointerUp(_pointer);
                _pointerDown = false;
                return;
        }
    }
}
