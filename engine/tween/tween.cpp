#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/log/log.h"
#include "engine/scene/scene_node.h"
#include "engine/tween/tween_core.h"

float EaseValue(Ease e, float t) {
    t = Clamp01(t);
    constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1;
    auto outBounce = [](float x) {
        constexpr float n1 = 7.5625f, d1 = 2.75f;
        if (x < 1 / d1) return n1 * x * x;
        if (x < 2 / d1) {
            x -= 1.5f / d1;
            return n1 * x * x + 0.75f;
        }
        if (x < 2.5f / d1) {
            x -= 2.25f / d1;
            return n1 * x * x + 0.9375f;
        }
        x -= 2.625f / d1;
        return n1 * x * x + 0.984375f;
    };
    switch (e) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1 - std::cos(t * Pi / 2);
        case Ease::OutSine:
            return std::sin(t * Pi / 2);
        case Ease::InOutSine:
            return -(std::cos(Pi * t) - 1) / 2;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1 - std::pow(1 - t, 3.0f);
        case Ease::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
        case Ease::InQuart:
            return t * t * t * t;
        case Ease::OutQuart:
            return 1 - std::pow(1 - t, 4.0f);
        case Ease::InOutQuart:
            return t < 0.5f ? 8 * t * t * t * t : 1 - std::pow(-2 * t + 2, 4.0f) / 2;
        case Ease::InQuint:
            return t * t * t * t * t;
        case Ease::OutQuint:
            return 1 - std::pow(1 - t, 5.0f);
        case Ease::InOutQuint:
            return t < 0.5f ? 16 * t * t * t * t * t : 1 - std::pow(-2 * t + 2, 5.0f) / 2;
        case Ease::InExpo:
            return t == 0 ? 0 : std::pow(2.0f, 10 * t - 10);
        case Ease::OutExpo:
            return t == 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
        case Ease::InOutExpo:
            if (t == 0 || t == 1) return t;
            return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2
                            : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
        case Ease::InCirc:
            return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc:
            return std::sqrt(1 - (t - 1) * (t - 1));
        case Ease::InOutCirc:
            return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                            : (std::sqrt(1 - std::pow(-2 * t + 2, 2.0f)) + 1) / 2;
        case Ease::InBack:
            return c3 * t * t * t - c1 * t * t;
        case Ease::OutBack:
            return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
        case Ease::InOutBack:
            return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c2 + 1) * 2 * t - c2)) / 2
                            : (std::pow(2 * t - 2, 2.0f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
        case Ease::InBounce:
            return 1 - outBounce(1 - t);
        case Ease::OutBounce:
            return outBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? (1 - outBounce(1 - 2 * t)) / 2 : (1 + outBounce(2 * t - 1)) / 2;
    }
    return t;
}

// ---- core ----

bool TweenCore::Advance(float dt) {
    if (_ended) return true;
    if (hasLink && !link) {
        _ended = true;  // linked node destroyed: killed without completion
        return true;
    }
    if (_delayElapsed < delay) {
        _delayElapsed += dt;
        if (_delayElapsed < delay) return false;
        dt = _delayElapsed - delay;
    }
    if (!_started) {
        _started = true;
        OnStart();
    }
    elapsed += dt;
    float d = _isSequence ? Duration() : _duration;
    float t = d <= 0 ? 1.0f : std::min(elapsed / d, 1.0f);
    Apply(t);
    if (_ended) return true;  // killed from inside
    if (onUpdate) onUpdate();
    if (_ended) return true;
    if (t >= 1.0f) {
        _ended = true;
        _completed = true;
        if (onComplete) onComplete();
    }
    return _ended;
}

void TweenCore::Complete() {
    if (_ended) return;
    if (!_started) {
        _started = true;
        OnStart();
    }
    elapsed = Duration();
    Apply(1.0f);
    _ended = true;
    _completed = true;
    if (onUpdate) onUpdate();
    if (onComplete) onComplete();
}

namespace {

class FloatTween final : public TweenCore {
public:
    FloatTween(std::function<float()> g, std::function<void(float)> s, float end, float dur)
        : _end(end), _setter(std::move(s)), _getter(std::move(g)) {
        _duration = dur;
    }

protected:
    void OnStart() override { _start = _getter ? _getter() : 0.0f; }
    void Apply(float t) override {
        if (_setter) _setter(_start + (_end - _start) * EaseValue(ease, t));
    }

private:
    float _start = 0, _end;
    std::function<void(float)> _setter;
    std::function<float()> _getter;
};

class IntTween final : public TweenCore {
public:
    IntTween(std::function<int()> g, std::function<void(int)> s, int end, float dur)
        : _getter(std::move(g)), _setter(std::move(s)), _end(end) {
        _duration = dur;
    }

protected:
    void OnStart() override { _start = _getter ? _getter() : 0; }
    void Apply(float t) override {
        if (!_setter) return;
        // In double and held between the ends: near the int limits the float
        // form overflowed (the difference itself can exceed an int).
        double v = double(_start) + (double(_end) - double(_start)) * EaseValue(ease, t);
        v = std::clamp(v, double(std::min(_start, _end)), double(std::max(_start, _end)));
        _setter(int(std::nearbyint(v)));
    }

private:
    std::function<int()> _getter;
    std::function<void(int)> _setter;
    int _start = 0, _end;
};

class Vec3Tween final : public TweenCore {
public:
    Vec3Tween(std::function<Vec3()> g, std::function<void(Vec3)> s, Vec3 end, float dur)
        : _getter(std::move(g)), _setter(std::move(s)), _end(end) {
        _duration = dur;
    }

protected:
    void OnStart() override { _start = _getter ? _getter() : Vec3{}; }
    void Apply(float t) override {
        if (_setter) _setter(Vec3::Lerp(_start, _end, EaseValue(ease, t)));
    }

private:
    std::function<Vec3()> _getter;
    std::function<void(Vec3)> _setter;
    Vec3 _start, _end;
};

Vec3 CatmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
    float t2 = t * t, t3 = t2 * t;
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
           0.5f;
}

class PathTween final : public TweenCore {
public:
    PathTween(Transform& target, std::vector<Vec3> wps, float dur, PathType type, int res)
        : _target(&target), _waypoints(std::move(wps)), _type(type), _resolution(std::max(1, res)) {
        _duration = dur;
        ease = Ease::OutQuad;
    }

protected:
    void OnStart() override {
        std::vector<Vec3> pts;
        pts.push_back(_target ? _target->Position() : Vec3{});
        for (Vec3 w : _waypoints) pts.push_back(w);
        _samples.clear();
        _samples.push_back(pts[0]);
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            Vec3 p0 = i == 0 ? pts[0] : pts[i - 1];
            Vec3 p1 = pts[i], p2 = pts[i + 1];
            Vec3 p3 = i + 2 < pts.size() ? pts[i + 2] : pts[i + 1];
            for (int k = 1; k <= _resolution; ++k) {
                float u = float(k) / float(_resolution);
                _samples.push_back(_type == PathType::Linear ? Vec3::Lerp(p1, p2, u)
                                                             : CatmullRom(p0, p1, p2, p3, u));
            }
        }
        _lengths.assign(_samples.size(), 0.0f);
        for (size_t i = 1; i < _samples.size(); ++i)
            _lengths[i] = _lengths[i - 1] + Vec3::Distance(_samples[i - 1], _samples[i]);
    }
    void Apply(float t) override {
        if (!_target || _samples.empty()) return;
        float total = _lengths.back();
        float want = total * EaseValue(ease, t);
        Vec3 p = _samples.back();
        if (total <= 0) {
            p = _samples.back();
        } else {
            auto it = std::lower_bound(_lengths.begin(), _lengths.end(), want);
            size_t i = size_t(it - _lengths.begin());
            if (i == 0) {
                p = _samples[0];
            } else if (i < _samples.size()) {
                float seg = _lengths[i] - _lengths[i - 1];
                float u = seg > 0 ? (want - _lengths[i - 1]) / seg : 1.0f;
                p = Vec3::Lerp(_samples[i - 1], _samples[i], u);
            }
        }
        _target->SetPosition(p);
    }

private:
    Ref<Transform> _target;
    std::vector<Vec3> _waypoints;
    PathType _type;
    int _resolution;
    std::vector<Vec3> _samples;
    std::vector<float> _lengths;
};

class DelayTween final : public TweenCore {
public:
    explicit DelayTween(float d) {
        _duration = d;
        ease = Ease::Linear;
    }

protected:
    void Apply(float) override {}
};

}  // namespace

// ---- sequence ----

float SequenceCore::Duration() const {
    float d = end;
    for (auto& it : items)
        if (it.tween) d = std::max(d, it.at + it.tween->Duration() + it.tween->delay);
    return d;
}

void SequenceCore::Apply(float) {
    // Children run on the sequence's own clock: `elapsed` is the sequence time.
    for (auto& it : items) {
        if (_ended) return;
        if (elapsed + 1e-6f < it.at) continue;
        if (!it.tween) {
            if (!it.fired) {
                it.fired = true;
                if (it.callback) it.callback();
            }
            continue;
        }
        if (it.tween->Ended()) continue;
        TweenCore& child = *it.tween;
        float consumed =
            child._delayElapsed >= child.delay ? child.delay + child.elapsed : child._delayElapsed;
        float step = (elapsed - it.at) - consumed;
        child.Advance(std::max(step, 0.0f));
    }
}

// ---- handles ----

Tween& Tween::SetEase(Ease e) {
    if (_core) _core->ease = e;
    return *this;
}
Tween& Tween::SetIgnoreTimeScale(bool ignore) {
    if (_core) _core->ignoreTimeScale = ignore;
    return *this;
}
Tween& Tween::SetLink(SceneNode& node) {
    if (_core) {
        _core->hasLink = true;
        _core->link = Ref<SceneNode>(&node);
    }
    return *this;
}
Tween& Tween::SetDelay(float s) {
    if (_core) _core->delay = s;
    return *this;
}
Tween& Tween::OnUpdate(std::function<void()> cb) {
    if (_core) _core->onUpdate = std::move(cb);
    return *this;
}
Tween& Tween::OnComplete(std::function<void()> cb) {
    if (_core) _core->onComplete = std::move(cb);
    return *this;
}
void Tween::Kill(bool complete) {
    if (!_core || _core->Ended()) return;
    if (complete)
        _core->Complete();
    else
        _core->Kill();
}
bool Tween::IsActive() const {
    return _core && !_core->Ended();
}
bool Tween::IsComplete() const {
    return _core && _core->Completed();
}
float Tween::Duration() const {
    return _core ? _core->Duration() : 0;
}
float Tween::Elapsed() const {
    return _core ? _core->elapsed : 0;
}

TweenSequence::TweenSequence(std::shared_ptr<SequenceCore> core) : _core(std::move(core)) {}

static void Adopt(SequenceCore& seq, const Tween& t, float at) {
    if (!t.Core()) return;
    t.Core()->inSequence = true;
    SequenceCore::Item item;
    item.at = at;
    item.tween = t.Core();
    seq.items.push_back(std::move(item));
}

TweenSequence& TweenSequence::Append(Tween t) {
    if (_core && t.Core()) {
        _core->lastStart = _core->end;
        Adopt(*_core, t, _core->end);
        _core->end += t.Core()->Duration() + t.Core()->delay;
    }
    return *this;
}
TweenSequence& TweenSequence::Join(Tween t) {
    if (_core && t.Core()) {
        Adopt(*_core, t, _core->lastStart);
        _core->end =
            std::max(_core->end, _core->lastStart + t.Core()->Duration() + t.Core()->delay);
    }
    return *this;
}
TweenSequence& TweenSequence::Insert(float at, Tween t) {
    if (_core && t.Core()) {
        Adopt(*_core, t, at);
        _core->end = std::max(_core->end, at + t.Core()->Duration() + t.Core()->delay);
    }
    return *this;
}
TweenSequence& TweenSequence::AppendInterval(float seconds) {
    if (_core) {
        _core->lastStart = _core->end;
        _core->end += std::max(0.0f, seconds);
    }
    return *this;
}
TweenSequence& TweenSequence::AppendCallback(std::function<void()> cb) {
    if (_core) {
        SequenceCore::Item item;
        item.at = _core->end;
        item.callback = std::move(cb);
        _core->items.push_back(std::move(item));
    }
    return *this;
}
TweenSequence& TweenSequence::SetIgnoreTimeScale(bool ignore) {
    if (_core) _core->ignoreTimeScale = ignore;
    return *this;
}
TweenSequence& TweenSequence::SetLink(SceneNode& node) {
    if (_core) {
        _core->hasLink = true;
        _core->link = Ref<SceneNode>(&node);
    }
    return *this;
}
TweenSequence& TweenSequence::OnComplete(std::function<void()> cb) {
    if (_core) _core->onComplete = std::move(cb);
    return *this;
}
void TweenSequence::Kill(bool complete) {
    AsTween().Kill(complete);
}
bool TweenSequence::IsActive() const {
    return _core && !_core->Ended();
}
float TweenSequence::Duration() const {
    return _core ? _core->Duration() : 0;
}
Tween TweenSequence::AsTween() const {
    return Tween(_core);
}

// ---- factories ----

namespace Tweens {

static Tween Register(std::shared_ptr<TweenCore> core) {
    TweenManager::Instance().Add(core);
    return Tween(std::move(core));
}

Tween To(std::function<float()> g, std::function<void(float)> s, float end, float duration) {
    return Register(std::make_shared<FloatTween>(std::move(g), std::move(s), end, duration));
}
Tween ToInt(std::function<int()> g, std::function<void(int)> s, int end, float duration) {
    return Register(std::make_shared<IntTween>(std::move(g), std::move(s), end, duration));
}
Tween ToVec3(std::function<Vec3()> g, std::function<void(Vec3)> s, Vec3 end, float duration) {
    return Register(std::make_shared<Vec3Tween>(std::move(g), std::move(s), end, duration));
}
Tween Path(Transform& target, std::vector<Vec3> waypoints, float duration, PathType type,
           int resolution) {
    return Register(
        std::make_shared<PathTween>(target, std::move(waypoints), duration, type, resolution));
}
Tween MoveTo(Transform& target, Vec3 end, float duration) {
    Ref<Transform> t(&target);
    return ToVec3([t] { return t->Position(); }, [t](Vec3 v) { t->SetPosition(v); }, end, duration)
        .SetLink(target.Node());
}
Tween ScaleTo(Transform& target, Vec3 end, float duration) {
    Ref<Transform> t(&target);
    return ToVec3([t] { return t->LocalScale(); }, [t](Vec3 v) { t->SetLocalScale(v); }, end,
                  duration)
        .SetLink(target.Node());
}
TweenSequence Sequence() {
    auto core = std::make_shared<SequenceCore>();
    TweenManager::Instance().Add(core);
    return TweenSequence(core);
}
Tween Delay(float seconds) {
    return Register(std::make_shared<DelayTween>(seconds));
}

}  // namespace Tweens

// ---- manager ----

TweenManager& TweenManager::Instance() {
    static TweenManager manager;
    return manager;
}

void TweenManager::Add(std::shared_ptr<TweenCore> core) {
    _tweens.push_back(std::move(core));
}

void TweenManager::Update(float scaledDelta, float unscaledDelta) {
    bool outer = !_updating;
    _updating = true;
    size_t count = _tweens.size();
    for (size_t i = 0; i < count && i < _tweens.size(); ++i) {
        TweenCore* t = _tweens[i].get();  // owned by the list until the removal below
        if (t->inSequence || t->Ended()) continue;
        try {
            t->Advance(t->ignoreTimeScale ? unscaledDelta : scaledDelta);
        } catch (const std::exception& e) {
            t->Kill();
            std::string where = t->hasLink && t->link ? t->link->Path() : "(no node)";
            Log::Error("tween callback on '" + where + "' failed: " + e.what());
        }
    }
    if (!outer) return;
    _updating = false;
    _tweens.erase(std::remove_if(_tweens.begin(), _tweens.end(),
                                 [](auto& t) { return t->Ended() || t->inSequence; }),
                  _tweens.end());
}

void TweenManager::KillAll() {
    for (auto& t : _tweens) t->Kill();
    // During an update the walk still holds them; they go with the ended ones after it.
    if (!_updating) _tweens.clear();
}

size_t TweenManager::ActiveCount() const {
    size_t n = 0;
    for (auto& t : _tweens)
        if (!t->Ended() && !t->inSequence) ++n;
    return n;
}
