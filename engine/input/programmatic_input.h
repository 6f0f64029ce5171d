// Input set by code each frame (the autopilot, tests): the pointer, the stick and
// keys as levels; the poll reports what changed since the last one. The stick is held
// by a finger on the on-screen stick, which is the pointer: while it is held a pointer
// press waits for it to be lifted.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/input/input_source.h"
#include "engine/input/stick_finger.h"
#include "engine/math/vec.h"

class ProgrammaticInput final : public InputSource {
public:
    void SetPointer(bool down, Vec2 position);  // pixels, y up from the bottom left
    void SetStick(std::optional<Vec2> deflection);  // nullopt lifts the finger
    void SetKey(std::string_view name, bool held);
    void Scroll(float steps);  // reported at the next poll

    void Poll(InputState& state) override;

private:
    bool _down = false, _reportedDown = false;
    Vec2 _position, _reportedPosition;
    bool _positionReported = false;
    std::optional<Vec2> _stick;
    StickFinger _finger;
    float _scroll = 0;
    std::set<std::string, std::less<>> _keys, _reportedKeys;
};
