// The finger that holds the on-screen stick by deflection, and the stick it presses.
#include "engine/input/stick_finger.h"

#include <algorithm>
#include <vector>

#include "engine/input/input_state.h"

namespace {
// A function-local static, built on first use, so a stick may register at any point of start-up.
// The list owns nothing, so a stick has to unregister before it is destroyed.
std::vector<OnScreenStick*>& Sticks() {
    static std::vector<OnScreenStick*> sticks;
    return sticks;
}
}  // namespace

void RegisterOnScreenStick(OnScreenStick* stick) {
    // Taking the stick out first keeps it in the list once and moves it to the back, which makes
    // it the current one.
    UnregisterOnScreenStick(stick);
    Sticks().push_back(stick);
}

void UnregisterOnScreenStick(OnScreenStick* stick) {
    std::erase(Sticks(), stick);
}

OnScreenStick* CurrentOnScreenStick() {
    return Sticks().empty() ? nullptr : Sticks().back();
}

bool StickFinger::Hold(std::optional<Vec2> deflection, InputState& state) {
    if (!deflection) {
        if (_down) state.PointerUp(_at);
        _down = false;
        return true;
    }
    if (!_down) {
        OnScreenStick* stick = CurrentOnScreenStick();
        std::optional<StickReach> reach = stick ? stick->Reach() : std::nullopt;
        if (!reach) return false;
        // Kept for the whole hold: later moves use the reach as it was at the press.
        _reach = *reach;
        _down = true;
        _at = _reach.press;
        state.PointerMove(_at);
        state.PointerDown(_at);
    } else if (*deflection == _deflection) {
        return true;
    }
    _deflection = *deflection;
    Vec2 at{_reach.press.x + _deflection.x * _reach.radius.x,
            _reach.press.y + _deflection.y * _reach.radius.y};
    // With press (100, 100), radius (50, 50) and deflection (0.5, -1) the finger goes to (125,
    // 50). A zero deflection right after the press posts no move.
    if (!(at == _at)) state.PointerMove(at);
    _at = at;
    return true;
}
