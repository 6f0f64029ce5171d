// Value animations driven once per frame by the tween facility: float and
// integer tweens, sequences, path moves. Nothing runs inside the call that
// creates a tween; it starts (and reads its start value) at the next update.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/vec.h"
#include "engine/scene/object.h"

class SceneNode;
class Transform;

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
};

// Eased progress for t in [0, 1].
float EaseValue(Ease ease, float t);

class TweenCore;
class SequenceCore;

// Handle of a running tween. Copies name the same tween; a default handle names none.
class Tween {
public:
    Tween() = default;
    explicit Tween(std::shared_ptr<TweenCore> core) : _core(std::move(core)) {}

    Tween& SetEase(Ease ease);
    // Counts unscaled time, so it runs while the game clock is paused.
    Tween& SetIgnoreTimeScale(bool ignore = true);
    // Killed without completion when `node` is destroyed.
    Tween& SetLink(SceneNode& node);
    Tween& SetDelay(float seconds);
    Tween& OnUpdate(std::function<void()> cb);
    Tween& OnComplete(std::function<void()> cb);

    // Stops the tween; with `complete` it first jumps to its end and completes.
    void Kill(bool complete = false);
    // Running (or waiting to start): neither completed nor killed.
    bool IsActive() const;
    bool IsComplete() const;
    float Duration() const;
    float Elapsed() const;
    explicit operator bool() const { return _core != nullptr; }
    bool operator==(const Tween& o) const { return _core == o._core; }

    const std::shared_ptr<TweenCore>& Core() const { return _core; }

private:
    std::shared_ptr<TweenCore> _core;
};

enum class PathType { Linear, CatmullRom };

class TweenSequence {
public:
    TweenSequence() = default;
    explicit TweenSequence(std::shared_ptr<SequenceCore> core);

    // Adds at the end of the sequence; the tween then runs only as part of it.
    TweenSequence& Append(Tween t);
    // Runs alongside the last appended element.
    TweenSequence& Join(Tween t);
    TweenSequence& AppendInterval(float seconds);
    TweenSequence& AppendCallback(std::function<void()> cb);
    TweenSequence& Insert(float at, Tween t);

    TweenSequence& SetIgnoreTimeScale(bool ignore = true);
    TweenSequence& SetLink(SceneNode& node);
    TweenSequence& OnComplete(std::function<void()> cb);
    void Kill(bool complete = false);
    bool IsActive() const;
    float Duration() const;
    Tween AsTween() const;

private:
    std::shared_ptr<SequenceCore> _core;
};

namespace Tweens {
// Animates from getter() (read when the tween starts) to `end` over `duration` seconds.
Tween To(std::function<float()> getter, std::function<void(float)> setter, float end,
         float duration);
Tween ToInt(std::function<int()> getter, std::function<void(int)> setter, int end, float duration);
Tween ToVec3(std::function<Vec3()> getter, std::function<void(Vec3)> setter, Vec3 end,
             float duration);
// Moves `target`'s world position from where it is at start through `waypoints`.
// `resolution` is the number of samples per segment used to measure the path.
Tween Path(Transform& target, std::vector<Vec3> waypoints, float duration,
           PathType type = PathType::CatmullRom, int resolution = 10);
// Linear-time helpers over a transform.
Tween MoveTo(Transform& target, Vec3 end, float duration);
Tween ScaleTo(Transform& target, Vec3 end, float duration);
// A fresh sequence; it starts at the next update.
TweenSequence Sequence();
// A tween that does nothing for `seconds` (used as an interval).
Tween Delay(float seconds);
}  // namespace Tweens

// Owns every running tween and advances them once per frame.
class TweenManager {
public:
    static TweenManager& Instance();
    void Add(std::shared_ptr<TweenCore> core);
    void Update(float scaledDelta, float unscaledDelta);
    void KillAll();
    size_t ActiveCount() const;

private:
    // Walked by index: tweens added during an update are appended and start at the next one;
    // ended ones are removed in place after the walk.
    std::vector<std::shared_ptr<TweenCore>> _tweens;
    bool _updating = false;
};
