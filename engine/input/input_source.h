// Where a frame's input comes from: the SDL events, a script, or the autopilot.
#pragma once

class InputState;

class InputSource {
public:
    virtual ~InputSource() = default;
    // Once a frame, at its start: report what happened since the last poll.
    virtual void Poll(InputState& state) = 0;
    // Once a frame, after the poll and after whatever is drawn over the game (the debug
    // overlay) took the events it wanted: `state` holds what reaches the game.
    virtual void Settled(const InputState& state) { (void)state; }
    // A source that passes another one's events on (a recording) names it here.
    virtual InputSource* Wrapped() { return nullptr; }
};
