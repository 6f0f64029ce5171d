// Tween handles, sequence building, path measuring and the factories of the tween facility.
#include "engine/tween/tween.h"

#include <algorithm>

#include "engine/scene/scene_node.h"
#include "engine/tween/tween_record.h"

// ---- paths ----

namespace {

// Point at t on the curve from p1 to p2. It passes through p1 at 0 and p2 at 1; p0 and p3 only
// shape the direction at the two ends, so neighbouring segments join smoothly.
Vec3 CatmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
    float t2 = t * t, t3 = t2 * t;
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
           0.5f;
}

// The cast is unchecked: call it only for a record whose extra data was made by Tweens::Path.
PathData& PathOf(TweenRecord& r) {
    return static_cast<PathData&>(*r.extra);
}

}  // namespace

// Turns the path into a list of points with the distance travelled up to each, which ApplyPath
// then searches. It has to run before ApplyPath, which does nothing while there are no samples.
void StartPath(TweenRecord& r) {
    PathData& p = PathOf(r);
    // The points: where the target is now, then the waypoints. The sample buffers were sized
    // when the path was made, so starting it takes nothing from the heap.
    Vec3 start = p.target ? p.target->Position() : Vec3{};
    size_t count = p.waypoints.size() + 1;
    auto pts = [&](size_t i) { return i == 0 ? start : p.waypoints[i - 1]; };
    p.samples.clear();
    p.samples.push_back(start);
    for (size_t i = 0; i + 1 < count; ++i) {
        // The first and last segments lack an outer neighbour, so their own end point is used
        // twice.
        Vec3 p0 = i == 0 ? pts(0) : pts(i - 1);
        Vec3 p1 = pts(i), p2 = pts(i + 1);
        Vec3 p3 = i + 2 < count ? pts(i + 2) : pts(i + 1);
        // Starts at 1 because the point at 0 is already there as the previous segment's last
        // sample. That gives waypoints * resolution + 1 samples, the number Tweens::Path reserves.
        for (int k = 1; k <= p.resolution; ++k) {
            float u = float(k) / float(p.resolution);
            p.samples.push_back(p.type == PathType::Linear ? Vec3::Lerp(p1, p2, u)
                                                           : CatmullRom(p0, p1, p2, p3, u));
        }
    }
    p.lengths.assign(p.samples.size(), 0.0f);
    for (size_t i = 1; i < p.samples.size(); ++i)
        p.lengths[i] = p.lengths[i - 1] + Vec3::Distance(p.samples[i - 1], p.samples[i]);
}

// Eases the distance travelled, not the curve parameter, so with a linear ease the target keeps an
// even speed however unevenly the waypoints are spaced.
void ApplyPath(TweenRecord& r, float t) {
    PathData& path = PathOf(r);
    if (!path.target || path.samples.empty()) return;
    const std::vector<Vec3>& samples = path.samples;
    const std::vector<float>& lengths = path.lengths;
    float total = lengths.back();
    float want = total * EaseValue(r.ease, t);
    // The last sample stands when the path has no length, and also when an ease overshoots the
    // total, so the target never runs past the end.
    Vec3 p = samples.back();
    if (total > 0) {
        // Finds the first sample at or beyond the wanted distance. With lengths 0, 2, 6 and a
        // wanted 3, i is 2 and u is (3 - 2) / 4 = 0.25 of the way from sample 1 to sample 2.
        auto it = std::lower_bound(lengths.begin(), lengths.end(), want);
        size_t i = size_t(it - lengths.begin());
        // A distance of zero or less, as when an ease dips below its start, stays on the first
        // point.
        if (i == 0) {
            p = samples[0];
        } else if (i < samples.size()) {
            float seg = lengths[i] - lengths[i - 1];
            float u = seg > 0 ? (want - lengths[i - 1]) / seg : 1.0f;
            p = Vec3::Lerp(samples[i - 1], samples[i], u);
        }
    }
    path.target->SetPosition(p);
}

// ---- handles ----

Tween::Tween(TweenRecord* rec) : _rec(rec) {
    // Handles count their record's users; every constructor that shares a record must add one, to
    // match the destructor's decrement.
    if (_rec) ++_rec->refs;
}
Tween::Tween(const Tween& o) : _rec(o._rec) {
    if (_rec) ++_rec->refs;
}
Tween::~Tween() {
    if (_rec && --_rec->refs == 0) TweenManager::Instance().Release(_rec);
}

Tween& Tween::SetEase(Ease e) {
    if (_rec) _rec->ease = e;
    return *this;
}
Tween& Tween::SetIgnoreTimeScale(bool ignore) {
    if (_rec) _rec->ignoreTimeScale = ignore;
    return *this;
}
Tween& Tween::SetLink(SceneNode& node) {
    if (_rec) {
        _rec->hasLink = true;
        _rec->link = Ref<SceneNode>(&node);
        _rec->steady = false;
    }
    return *this;
}
Tween& Tween::SetDelay(float s) {
    if (_rec) {
        _rec->delay = s;
        _rec->steady = false;
    }
    return *this;
}
Tween& Tween::OnUpdate(InlineFn<void()> cb) {
    if (_rec) _rec->onUpdate = std::move(cb);
    return *this;
}
Tween& Tween::OnComplete(InlineFn<void()> cb) {
    if (_rec) _rec->onComplete = std::move(cb);
    return *this;
}
void Tween::Kill(bool complete) {
    if (!_rec || _rec->ended) return;
    // A plain kill only marks the record as ended and calls no callback here; the record itself
    // lives on while handles refer to it.
    if (!complete) {
        _rec->ended = true;
        return;
    }
    // The completion callbacks may drop this handle; the copy keeps the record meanwhile.
    Tween keep(*this);
    CompleteTween(*keep._rec);
}
bool Tween::IsActive() const {
    return _rec && !_rec->ended;
}
bool Tween::IsComplete() const {
    return _rec && _rec->completed;
}
float Tween::Duration() const {
    return _rec ? TweenDuration(*_rec) : 0;
}
float Tween::Elapsed() const {
    return _rec ? _rec->elapsed : 0;
}

// ---- sequences ----

namespace {

// The sequence data behind a handle, or null for an empty handle.
SequenceData* DataOf(const Tween& seq) {
    TweenRecord* r = seq.Record();
    return r ? &SequenceOf(*r) : nullptr;
}

// Stores a second handle to the tween, so the caller may drop its own. Items stay in the order
// they were added, which Insert can make differ from their order in time.
void Adopt(SequenceData& seq, const Tween& t, float at) {
    t.Record()->inSequence = true;
    t.Record()->steady = false;
    SequenceData::Item item;
    item.at = at;
    item.tween = t;
    seq.items.push_back(std::move(item));
}

// Seconds from an item's start to its end.
float Span(const Tween& t) {
    return t.Duration() + t.Record()->delay;
}

}  // namespace

// Moves lastStart to the old end so that a following Join runs alongside this tween. Append 2 s,
// Append 1 s, Join 3 s start at 0, 2 and 2, and the end becomes max(3, 2 + 3) = 5.
TweenSequence& TweenSequence::Append(Tween t) {
    SequenceData* data = DataOf(_tween);
    if (data && t) {
        data->lastStart = data->end;
        Adopt(*data, t, data->end);
        data->end += Span(t);
    }
    return *this;
}
TweenSequence& TweenSequence::Join(Tween t) {
    SequenceData* data = DataOf(_tween);
    if (data && t) {
        Adopt(*data, t, data->lastStart);
        data->end = std::max(data->end, data->lastStart + Span(t));
    }
    return *this;
}
// Leaves lastStart alone, so a later Join still lines up with the last Append or interval, not
// with this tween.
TweenSequence& TweenSequence::Insert(float at, Tween t) {
    SequenceData* data = DataOf(_tween);
    if (data && t) {
        Adopt(*data, t, at);
        data->end = std::max(data->end, at + Span(t));
    }
    return *this;
}
TweenSequence& TweenSequence::AppendInterval(float seconds) {
    if (SequenceData* data = DataOf(_tween)) {
        // The gap counts as the latest entry: a Join after it starts together with the gap, not
        // after it. A negative interval adds nothing.
        data->lastStart = data->end;
        data->end += std::max(0.0f, seconds);
    }
    return *this;
}
TweenSequence& TweenSequence::AppendCallback(InlineFn<void()> cb) {
    if (SequenceData* data = DataOf(_tween)) {
        SequenceData::Item item;
        // Takes no time: neither end nor lastStart moves, so the next Append starts at the same
        // moment.
        item.at = data->end;
        item.callback = std::move(cb);
        data->items.push_back(std::move(item));
    }
    return *this;
}
TweenSequence& TweenSequence::SetIgnoreTimeScale(bool ignore) {
    _tween.SetIgnoreTimeScale(ignore);
    return *this;
}
TweenSequence& TweenSequence::SetLink(SceneNode& node) {
    _tween.SetLink(node);
    return *this;
}
TweenSequence& TweenSequence::OnComplete(InlineFn<void()> cb) {
    _tween.OnComplete(std::move(cb));
    return *this;
}
void TweenSequence::Kill(bool complete) {
    AsTween().Kill(complete);
}
bool TweenSequence::IsActive() const {
    return _tween.IsActive();
}
float TweenSequence::Duration() const {
    return _tween.Duration();
}

// ---- factories ----

namespace Tweens {

namespace {

// The handle is filled in for the caller because it keeps the record alive; the returned reference
// is good only while some handle remains.
TweenRecord& NewRecord(Tween& handle, TweenKind kind, float duration) {
    handle = TweenManager::Instance().Create();
    TweenRecord& r = *handle.Record();
    r.kind = kind;
    r.duration = duration;
    return r;
}

}  // namespace

Tween To(InlineFn<float()> g, InlineFn<void(float)> s, float end, float duration) {
    Tween t;
    TweenRecord& r = NewRecord(t, TweenKind::Float, duration);
    r.to.x = end;
    // Only stored, not called, so the start value is not read at creation.
    r.getter = std::move(g);
    r.setter = std::move(s);
    return t;
}
Tween ToInt(InlineFn<int()> g, InlineFn<void(int)> s, int end, float duration) {
    Tween t;
    TweenRecord& r = NewRecord(t, TweenKind::Int, duration);
    // Kept as an int, since a float cannot hold every whole number above 2^24.
    r.toInt = end;
    r.getter = std::move(g);
    r.setter = std::move(s);
    return t;
}
Tween ToVec3(InlineFn<Vec3()> g, InlineFn<void(Vec3)> s, Vec3 end, float duration) {
    Tween t;
    TweenRecord& r = NewRecord(t, TweenKind::Vec3, duration);
    r.to = end;
    r.getter = std::move(g);
    r.setter = std::move(s);
    return t;
}
Tween Path(Transform& target, std::vector<Vec3> waypoints, float duration, PathType type,
           int resolution) {
    auto path = std::make_unique<PathData>();
    path->target = Ref<Transform>(&target);
    path->waypoints = std::move(waypoints);
    path->type = type;
    // StartPath divides by this and needs at least one sample per segment.
    path->resolution = std::max(1, resolution);
    size_t samples = path->waypoints.size() * size_t(path->resolution) + 1;
    path->samples.reserve(samples);
    path->lengths.reserve(samples);
    Tween t;
    TweenRecord& r = NewRecord(t, TweenKind::Path, duration);
    r.extra = std::move(path);
    return t;
}
Tween MoveTo(Transform& target, Vec3 end, float duration) {
    // The lambdas outlive this call, so each holds its own Ref and not the reference parameter.
    // SetLink returns a reference to the temporary tween; returning by value copies the handle
    // before that temporary goes.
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
    Tween t;
    // The length starts at 0 and is built up in the sequence data by the Append, Join and Insert
    // calls, which need the extra data set below.
    TweenRecord& r = NewRecord(t, TweenKind::Sequence, 0);
    r.ease = Ease::Linear;
    r.extra = std::make_unique<SequenceData>();
    return TweenSequence(std::move(t));
}
// Has no getter, setter or extra data: it only takes up time.
Tween Delay(float seconds) {
    Tween t;
    TweenRecord& r = NewRecord(t, TweenKind::Delay, seconds);
    r.ease = Ease::Linear;
    return t;
}

}  // namespace Tweens
