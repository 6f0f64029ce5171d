// A finger on the on-screen stick for sources that hold the stick by deflection (an input
// script's "stick H V", the autopilot, an older recording's stick records): it presses the
// stick where a player's finger would and moves by the stick's radius per unit of deflection,
// so the stick sees exactly the pointer events a finger gives it.
#pragma once

#include <optional>

#include "engine/math/vec.h"

class InputState;

// Where a finger holds the stick: the point it presses and how far it moves for a full
// deflection along each axis, in pixels (y up from the bottom left).
struct StickReach {
    Vec2 press;
    Vec2 radius;
};

// The on-screen stick of the running scene (engine/ui's Joystick is one).
class OnScreenStick {
public:
    virtual ~OnScreenStick() = default;
    // nullopt while it cannot be pressed (not laid out, no background).
    virtual std::optional<StickReach> Reach() = 0;
};

// The stick fingers press: the one registered last, while it is. Sticks register while enabled.
void RegisterOnScreenStick(OnScreenStick* stick);
void UnregisterOnScreenStick(OnScreenStick* stick);
OnScreenStick* CurrentOnScreenStick();

class StickFinger {
public:
    // Holds the stick at `deflection` ([-1, 1] each way; nullopt lifts the finger), posting
    // what changed since the last call. A press goes down, then moves out to the deflection
    // in the same frame. False when the stick is to be pressed and there is none on screen.
    bool Hold(std::optional<Vec2> deflection, InputState& state);
    // Takes the finger off without an event: the state let go of the pointer already (the
    // window lost focus), or another pointer press takes it over.
    void Forget() { _down = false; }
    // Lifts the finger if it is down.
    void Lift(InputState& state) { Hold(std::nullopt, state); }
    bool Down() const { return _down; }

private:
    bool _down = false;
    StickReach _reach;
    Vec2 _deflection;
    Vec2 _at;  // where the finger is, pixels
};
