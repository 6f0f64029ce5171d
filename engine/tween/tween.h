// Value animations driven once per frame by the tween facility: float and
// integer tweens, sequences, path moves. Nothing runs inside the call that
// creates a tween; it starts (and reads its start value) at the next update.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/vec.h"
#include "engine/scene/object.h"
#include "engine/tween/ease.h"
#include "engine/tween/inline_fn.h"

class SceneNode;
class Transform;
class TweenManager;
class TweenSequence;
struct TweenRecord;

// Handle of a running tween. Copies name the same tween, and the tween's state stays
// readable through them after it has ended; a default handle names none.
class Tween {
public:
    Tween() = default;
    Tween(const Tween& o);
    Tween(Tween&& o) noexcept : _rec(o._rec) { o._rec = nullptr; }
    Tween& operator=(Tween o) noexcept {
        std::swap(_rec, o._rec);
        return *this;
    }
    ~Tween();

    Tween& SetEase(Ease ease);
    // Counts unscaled time, so it runs while the game clock is paused.
    Tween& SetIgnoreTimeScale(bool ignore = true);
    // Killed without completion when `node` is destroyed.
    Tween& SetLink(SceneNode& node);
    Tween& SetDelay(float seconds);
    Tween& OnUpdate(InlineFn<void()> cb);
    Tween& OnComplete(InlineFn<void()> cb);

    // Stops the tween; with `complete` it first jumps to its end and completes.
    void Kill(bool complete = false);
    // Running (or waiting to start): neither completed nor killed.
    bool IsActive() const;
    bool IsComplete() const;
    float Duration() const;
    float Elapsed() const;
    explicit operator bool() const { return _rec != nullptr; }
    bool operator==(const Tween& o) const { return _rec == o._rec; }

    TweenRecord* Record() const { return _rec; }

private:
    friend class TweenManager;
    explicit Tween(TweenRecord* rec);  // adds a reference

    TweenRecord* _rec = nullptr;
};

enum class PathType { Linear, CatmullRom };

namespace Tweens {
TweenSequence Sequence();
}

class TweenSequence {
public:
    TweenSequence() = default;

    // Adds at the end of the sequence; the tween then runs only as part of it.
    TweenSequence& Append(Tween t);
    // Runs alongside the last appended element.
    TweenSequence& Join(Tween t);
    TweenSequence& AppendInterval(float seconds);
    TweenSequence& AppendCallback(InlineFn<void()> cb);
    TweenSequence& Insert(float at, Tween t);

    TweenSequence& SetIgnoreTimeScale(bool ignore = true);
    TweenSequence& SetLink(SceneNode& node);
    TweenSequence& OnComplete(InlineFn<void()> cb);
    void Kill(bool complete = false);
    bool IsActive() const;
    float Duration() const;
    Tween AsTween() const { return _tween; }

private:
    friend TweenSequence Tweens::Sequence();
    explicit TweenSequence(Tween sequence) : _tween(std::move(sequence)) {}

    Tween _tween;
};

namespace Tweens {
// Animates from getter() (read when the tween starts) to `end` over `duration` seconds.
Tween To(InlineFn<float()> getter, InlineFn<void(float)> setter, float end, float duration);
Tween ToInt(InlineFn<int()> getter, InlineFn<void(int)> setter, int end, float duration);
Tween ToVec3(InlineFn<Vec3()> getter, InlineFn<void(Vec3)> setter, Vec3 end, float duration);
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

// Owns every running tween and advances them once per frame. Tweens live in a pool of
// records that never move, so a step reads flat memory, and making a value tween whose
// callbacks capture little allocates nothing once the pool has room.
class TweenManager {
public:
    static TweenManager& Instance();
    void Update(float scaledDelta, float unscaledDelta);
    void KillAll();
    size_t ActiveCount() const;

    // A fresh record in the update list, for the factories.
    Tween Create();

private:
    friend class Tween;
    TweenManager() = default;
    ~TweenManager() = delete;  // lives as long as the program, so no handle outlives it
    // Called when the last reference to a record goes.
    void Release(TweenRecord* rec);
    void DropLeaving();

    // Walked by index in the order of creation: tweens added during an update are appended
    // and start at the next one; ended ones leave after the walk, the order of the rest kept.
    // Each entry holds a reference to its record.
    std::vector<TweenRecord*> _tweens;
    std::vector<TweenRecord*> _leaving;  // reused between updates
    std::vector<std::unique_ptr<TweenRecord[]>> _chunks;
    size_t _usedInLastChunk = 0;
    std::vector<TweenRecord*> _free;
    bool _updating = false;
    bool _needsCompaction = false;  // a walk met an ended tween or one now in a sequence
};
