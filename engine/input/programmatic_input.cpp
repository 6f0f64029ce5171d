// Level-to-event translation for input set by code.
#include "engine/input/programmatic_input.h"

#include <cctype>

#include "engine/input/input_state.h"

// Keeps the wanted pointer, stick, key and wheel levels that code sets at any time, and turns them
// into events only in Poll. Each poll compares them with what was last reported and sends the
// differences, so a level set and set back between two polls leaves no trace. Scroll differs: its
// steps add up until a poll sends them.
void ProgrammaticInput::SetPointer(bool down, Vec2 position) {
    _down = down;
    _position = position;
}

void ProgrammaticInput::SetStick(std::optional<Vec2> deflection) {
    _stick = deflection;
}

void ProgrammaticInput::SetKey(std::string_view name, bool held) {
    std::string key(name);
    for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (held)
        _keys.insert(key);
    else
        _keys.erase(key);
}

void ProgrammaticInput::Scroll(float steps) {
    _scroll += steps;
}

void ProgrammaticInput::Poll(InputState& state) {
    if (_scroll != 0) state.Scroll(_scroll);
    _scroll = 0;
    // Lifting comes before the pointer block, so a press that waited for the finger can go out in
    // this same poll.
    if (!_stick && _finger.Down()) {
        _finger.Lift(state);
        // The pointer is where the finger left it.
        _positionReported = false;
        _reportedDown = false;
    }
    if (!_finger.Down()) {
        if (!_positionReported || !(_position == _reportedPosition)) {
            state.PointerMove(_position);
            _reportedPosition = _position;
            _positionReported = true;
        }
        if (_down != _reportedDown) {
            if (_down)
                state.PointerDown(_position);
            else
                state.PointerUp(_position);
            _reportedDown = _down;
        }
    }
    // Releases go out before presses, so swapping one key for another in a single poll reports the
    // old one up first.
    for (const std::string& key : _reportedKeys)
        if (!_keys.contains(key)) state.KeyUp(key);
    for (const std::string& key : _keys)
        if (!_reportedKeys.contains(key)) state.KeyDown(key);
    _reportedKeys = _keys;
    // The finger goes down once the pointer is up; the press of a control comes first.
    if (_stick && !_reportedDown) _finger.Hold(_stick, state);
}
