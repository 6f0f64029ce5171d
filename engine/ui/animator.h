// A small animation state machine for panels: named states, each with a clip that animates
// the node's local scale and its opacity (through a CanvasGroup on the node), an entry state,
// switches by name or by trigger, and the current state's normalized time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"

struct ScaleKey {
    float time = 0;       // seconds into the clip
    Vec3 value{1, 1, 1};  // local scale
    void Reflect(FieldVisitor& v) {
        v.Field("time", time);
        v.Field("value", value);
    }
};

struct AlphaKey {
    float time = 0;   // seconds into the clip
    float value = 1;  // CanvasGroup alpha
    void Reflect(FieldVisitor& v) {
        v.Field("time", time);
        v.Field("value", value);
    }
};

// Leaves a state when its trigger is set.
struct AnimatorTransition {
    std::string trigger;
    std::string to;  // state name
    void Reflect(FieldVisitor& v) {
        v.Field("trigger", trigger);
        v.Field("to", to);
    }
};

struct AnimatorState {
    std::string name;
    float length = 0;  // seconds; 0 takes the last key's time
    bool loop = false;
    float speed = 1;
    std::vector<ScaleKey> scale;  // keys by time, linear between them; none: scale untouched
    std::vector<AlphaKey> alpha;  // none: opacity untouched
    std::string next;  // entered when a non-looping clip ends; empty stays on the last frame
    std::vector<AnimatorTransition> transitions;

    // The clip's length in seconds.
    float Length() const;
    void Reflect(FieldVisitor& v);
};

enum class AnimatorUpdateMode { Normal, UnscaledTime };

class Animator : public Component {
    TARVO_COMPONENT("Animator")
public:
    std::vector<AnimatorState> states;
    std::string entryState;  // empty: the first state
    // Normal advances on scaled game time; UnscaledTime keeps playing while the clock is
    // paused (panels opened over a paused game).
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;

    void Reflect(FieldVisitor& v) override;
    // Every time the node becomes active the machine starts over at the entry state.
    void OnEnable() override;
    void Update() override;

    // Switches to `state` at once, at `normalizedTime` (0 = its start); false (and an error
    // in the log) when there is no such state.
    bool Play(std::string_view state, float normalizedTime = 0);
    // Leaves the current state through its transition for `trigger`. A trigger that no
    // transition of the current state takes stays set until one does, or until it is reset.
    void SetTrigger(std::string_view trigger);
    void ResetTrigger(std::string_view trigger);
    bool HasState(std::string_view state) const;

    // Empty before the machine first started.
    const std::string& CurrentStateName() const;
    bool IsInState(std::string_view state) const { return CurrentStateName() == state; }
    // Time in the current state divided by its length; past 1 once a clip has ended (a
    // looping clip counts its loops).
    float NormalizedTime() const;

    // Advances by `seconds` and applies the pose (the update hook passes the frame time).
    void Advance(float seconds);

private:
    const AnimatorState* Find(std::string_view name) const;
    void Enter(int index, float time);
    void Apply();
    bool TakeTransitions();

    int _current = -1;
    float _time = 0;  // seconds in the current state
    std::vector<std::string> _triggers;
};
