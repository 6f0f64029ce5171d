// Internals of the tween facility: the pooled record behind a tween handle, and the data
// of the tweens that need more than a value (paths, sequences).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/scene/object.h"
#include "engine/tween/tween.h"

enum class TweenKind : uint8_t { Float, Int, Vec3, Path, Delay, Sequence };

// What a path or a sequence keeps beyond the record.
struct TweenExtra {
    virtual ~TweenExtra() = default;
};

struct TweenRecord {
    // What every step reads comes first, so that a step touches few cache lines.
    float elapsed = 0;       // seconds run since the start (after the delay)
    float duration = 0;      // seconds; a sequence's follows its items
    float delay = 0;         // seconds waited before the start
    float delayElapsed = 0;  // seconds of the delay gone by
    Ease ease = Ease::OutQuad;
    TweenKind kind = TweenKind::Float;
    bool started = false;
    bool ended = false;
    bool completed = false;
    bool ignoreTimeScale = false;
    bool inSequence = false;
    bool hasLink = false;
    bool steady = false;  // the walk may step it in place (see IsSteadyFloat)
    Vec3 from, to;        // float tweens use x; from is read when the tween starts
    int fromInt = 0, toInt = 0;
    InlineCallable setter;  // void(float), void(int) or void(Vec3), after the kind
    InlineFn<void()> onUpdate;
    InlineFn<void()> onComplete;
    InlineCallable getter;  // float(), int() or Vec3(), after the kind; read once at the start
    Ref<SceneNode> link;
    std::unique_ptr<TweenExtra> extra;
    uint32_t refs = 0;  // handles, the manager's list and the sequences holding it
};

struct PathData final : TweenExtra {
    Ref<Transform> target;
    std::vector<Vec3> waypoints;
    PathType type = PathType::CatmullRom;
    int resolution = 10;         // samples per segment
    std::vector<Vec3> samples;   // measured when the tween starts
    std::vector<float> lengths;  // path length up to each sample
};

struct SequenceData final : TweenExtra {
    struct Item {
        float at = 0;  // seconds into the sequence
        Tween tween;   // empty for a callback
        InlineFn<void()> callback;
        bool fired = false;
    };
    std::vector<Item> items;
    float end = 0;        // where Append places the next element
    float lastStart = 0;  // start of the last appended element, for Join
};

inline SequenceData& SequenceOf(TweenRecord& r) {
    return static_cast<SequenceData&>(*r.extra);
}
inline const SequenceData& SequenceOf(const TweenRecord& r) {
    return static_cast<const SequenceData&>(*r.extra);
}

// Advances by `dt` seconds; returns true once the tween has ended.
bool AdvanceTween(TweenRecord& r, float dt);
// Jumps to the end (when not ended) and completes.
void CompleteTween(TweenRecord& r);
float TweenDuration(const TweenRecord& r);
// Paths are measured when they start and then placed by progress (in tween.cpp).
void StartPath(TweenRecord& r);
void ApplyPath(TweenRecord& r, float t);
