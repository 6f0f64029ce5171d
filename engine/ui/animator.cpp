// Panel animation states: sampling clips, switching states, applying scale and opacity.
#include "engine/ui/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/log/log.h"
#include "engine/scene/scene_node.h"
#include "engine/time/frame_clock.h"
#include "engine/ui/canvas_group.h"

namespace {
// CurrentStateName returns a reference, so its no-state case needs a string that outlives the
// call.
const std::string Empty;

// Needs at least one key, sorted by time: Apply skips empty lists and OnEnable sorts. Times
// outside the keys hold the nearest end's value. With keys 1 at 0 s and 3 at 2 s, t = 0.5 gives f
// = 0.25 and the value 1.5.
template <class Key, class V>
V Sample(const std::vector<Key>& keys, float t) {
    if (t <= keys.front().time) return keys.front().value;
    for (size_t i = 1; i < keys.size(); ++i) {
        const Key& a = keys[i - 1];
        const Key& b = keys[i];
        // Two keys sharing a time make a step: at that time the earlier one counts, just after it
        // the later one.
        if (t <= b.time) {
            float span = b.time - a.time;
            float f = span > 0 ? (t - a.time) / span : 1.0f;
            return a.value + (b.value - a.value) * f;
        }
    }
    return keys.back().value;
}
}  // namespace

// An explicit length wins even when keys lie beyond it. The fallback looks at every key of both
// lists, so it doesn't depend on their order.
float AnimatorState::Length() const {
    if (length > 0) return length;
    float end = 0;
    for (auto& k : scale) end = std::max(end, k.time);
    for (auto& k : alpha) end = std::max(end, k.time);
    return end;
}

void AnimatorState::Reflect(FieldVisitor& v) {
    v.Field("name", name);
    v.Field("length", length);
    v.Field("loop", loop);
    v.Field("speed", speed);
    v.Field("scale", scale);
    v.Field("alpha", alpha);
    v.Field("next", next);
    v.Field("transitions", transitions);
}

void Animator::Reflect(FieldVisitor& v) {
    v.Field("states", states);
    v.Field("entryState", entryState);
    v.Field("updateMode", updateMode, {"Normal", "UnscaledTime"});
}

const AnimatorState* Animator::Find(std::string_view name) const {
    for (auto& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

bool Animator::HasState(std::string_view state) const {
    return Find(state) != nullptr;
}

const std::string& Animator::CurrentStateName() const {
    // `states` is public and may shrink after a state was entered, so the index is checked against
    // both bounds.
    return _current >= 0 && _current < int(states.size()) ? states[size_t(_current)].name : Empty;
}

float Animator::NormalizedTime() const {
    if (_current < 0 || _current >= int(states.size())) return 0;
    float len = states[size_t(_current)].Length();
    // A state without length counts as finished, which also avoids dividing by zero.
    return len > 0 ? _time / len : 1.0f;
}

void Animator::OnEnable() {
    // Scene files may list keys in any order; sampling walks them by time.
    for (auto& s : states) {
        std::stable_sort(s.scale.begin(), s.scale.end(),
                         [](const ScaleKey& a, const ScaleKey& b) { return a.time < b.time; });
        std::stable_sort(s.alpha.begin(), s.alpha.end(),
                         [](const AlphaKey& a, const AlphaKey& b) { return a.time < b.time; });
    }
    _triggers.clear();
    // Stays -1 when there are no states or the entry name is unknown; Advance then does nothing
    // until Play enters a state.
    _current = -1;
    if (states.empty()) return;
    int entry = 0;
    if (!entryState.empty()) {
        const AnimatorState* s = Find(entryState);
        if (!s) {
            Log::Error("ui: " + Node().Path() + ": Animator entryState: no state '" + entryState +
                       "'");
            return;
        }
        entry = int(s - states.data());
    }
    Enter(entry, 0);
}

// Poses the node at once, so a switch shows without waiting for the next Update.
void Animator::Enter(int index, float time) {
    _current = index;
    _time = time;
    Apply();
}

bool Animator::Play(std::string_view state, float normalizedTime) {
    const AnimatorState* s = Find(state);
    if (!s) {
        Log::Error("ui: " + Node().Path() + ": Animator has no state '" + std::string(state) + "'");
        return false;
    }
    Enter(int(s - states.data()), normalizedTime * s->Length());
    return true;
}

void Animator::SetTrigger(std::string_view trigger) {
    // A trigger is held at most once, so setting it twice before it is taken causes one switch.
    if (std::find(_triggers.begin(), _triggers.end(), trigger) == _triggers.end())
        _triggers.emplace_back(trigger);
    TakeTransitions();
}

void Animator::ResetTrigger(std::string_view trigger) {
    std::erase(_triggers, trigger);
}

// Takes at most one transition per call. The order of the state's list decides between several set
// triggers, not the order they were set in.
bool Animator::TakeTransitions() {
    if (_current < 0 || _current >= int(states.size())) return false;
    for (const AnimatorTransition& tr : states[size_t(_current)].transitions) {
        auto it = std::find(_triggers.begin(), _triggers.end(), tr.trigger);
        if (it == _triggers.end()) continue;
        _triggers.erase(it);
        std::string to = tr.to;  // Play may not keep references into `states` valid
        Play(to);
        return true;
    }
    return false;
}

void Animator::Update() {
    Advance(updateMode == AnimatorUpdateMode::UnscaledTime ? Time::UnscaledDeltaTime()
                                                           : Time::DeltaTime());
}

void Animator::Advance(float seconds) {
    if (_current < 0 || _current >= int(states.size())) return;
    TakeTransitions();
    // Looked up only after TakeTransitions, which may have changed the state; the new state then
    // receives this step's time.
    const AnimatorState& s = states[size_t(_current)];
    _time += seconds * s.speed;
    float len = s.Length();
    if (!s.loop && !s.next.empty() && _time >= len) {
        // The overshoot carries into the next state: at 1.25 s in a 1 s clip, the next one starts
        // at 0.25 s.
        float over = len > 0 ? _time - len : 0;
        std::string next = s.next;
        if (Play(next)) {
            _time = over;
            Apply();
        }
        return;
    }
    Apply();
}

// Callers make sure `_current` is a valid index. `_time` itself is never wrapped or clamped here,
// because NormalizedTime counts loops from it: 2.5 s in a looping 1 s clip samples at 0.5 s.
void Animator::Apply() {
    const AnimatorState& s = states[size_t(_current)];
    float len = s.Length();
    float t = _time;
    if (s.loop && len > 0)
        t = std::fmod(t, len);
    else
        t = std::min(t, len);
    if (!s.scale.empty()) GetTransform().SetLocalScale(Sample<ScaleKey, Vec3>(s.scale, t));
    if (!s.alpha.empty()) {
        CanvasGroup* group = Node().GetComponent<CanvasGroup>();
        if (!group) group = Node().AddComponent<CanvasGroup>();
        group->alpha = Sample<AlphaKey, float>(s.alpha, t);
    }
}
