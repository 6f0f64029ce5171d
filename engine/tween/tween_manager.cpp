// The tween pool and the per-frame step: how a tween starts, advances, completes, and how a
// sequence drives its items on its own clock.
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "engine/log/log.h"
#include "engine/scene/scene_node.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_record.h"

namespace {

// Records per block of the pool; blocks are never freed, so a record never moves.
constexpr size_t ChunkSize = 64;
// Seconds of a sequence's clock within which an item counts as due: float sums of
// frame times land just short of an item's start as often as on it.
constexpr float SequenceSlack = 1e-6f;

void StartTween(TweenRecord& r) {
    switch (r.kind) {
        case TweenKind::Float:
            r.from.x = r.getter ? r.getter.Invoke<float>() : 0.0f;
            break;
        case TweenKind::Int:
            r.fromInt = r.getter ? r.getter.Invoke<int>() : 0;
            break;
        case TweenKind::Vec3:
            r.from = r.getter ? r.getter.Invoke<Vec3>() : Vec3{};
            break;
        case TweenKind::Path:
            StartPath(r);
            break;
        case TweenKind::Delay:
        case TweenKind::Sequence:
            break;
    }
}

void ApplySequence(TweenRecord& seq) {
    // Items run on the sequence's own clock: `elapsed` is the sequence time. Read by index,
    // since a callback may append to the sequence.
    SequenceData& data = SequenceOf(seq);
    for (size_t i = 0; i < data.items.size(); ++i) {
        if (seq.ended) return;
        SequenceData::Item& it = data.items[i];
        if (seq.elapsed + SequenceSlack < it.at) continue;
        if (!it.tween) {
            if (!it.fired) {
                it.fired = true;
                if (it.callback) {
                    // Run from here: appending to this sequence may move the items meanwhile.
                    InlineFn<void()> cb = std::move(it.callback);
                    cb();
                    data.items[i].callback = std::move(cb);
                }
            }
            continue;
        }
        TweenRecord& child = *it.tween.Record();
        if (child.ended) continue;
        // A child whose end is due by the same measure as the callbacks ends now: stepped
        // by the difference it could fall a hair short, and a callback placed after it
        // would run a frame before it completes.
        bool linkGone = child.hasLink && !child.link;
        if (!linkGone &&
            seq.elapsed + SequenceSlack >= it.at + child.delay + TweenDuration(child)) {
            CompleteTween(child);
            continue;
        }
        float consumed =
            child.delayElapsed >= child.delay ? child.delay + child.elapsed : child.delayElapsed;
        float step = (seq.elapsed - it.at) - consumed;
        AdvanceTween(child, std::max(step, 0.0f));
    }
}

// `t` is the raw progress in [0, 1]; value tweens write the eased value.
inline void ApplyFloat(TweenRecord& r, float t) {
    if (!r.setter) return;
    // The ends are read after the curve, so that they need not be kept across the call.
    float e = EaseValue(r.ease, t);
    r.setter.Invoke<void, float>(r.from.x + (r.to.x - r.from.x) * e);
}

void ApplyTween(TweenRecord& r, float t) {
    switch (r.kind) {
        case TweenKind::Float:
            ApplyFloat(r, t);
            break;
        case TweenKind::Int: {
            if (!r.setter) break;
            // In double and held between the ends: near the int limits the float
            // form overflowed (the difference itself can exceed an int).
            double v =
                double(r.fromInt) + (double(r.toInt) - double(r.fromInt)) * EaseValue(r.ease, t);
            v = std::clamp(v, double(std::min(r.fromInt, r.toInt)),
                           double(std::max(r.fromInt, r.toInt)));
            r.setter.Invoke<void, int>(int(std::nearbyint(v)));
            break;
        }
        case TweenKind::Vec3:
            if (r.setter)
                r.setter.Invoke<void, Vec3>(Vec3::Lerp(r.from, r.to, EaseValue(r.ease, t)));
            break;
        case TweenKind::Path:
            ApplyPath(r, t);
            break;
        case TweenKind::Delay:
            break;
        case TweenKind::Sequence:
            ApplySequence(r);
            break;
    }
}

// The part of a step after the start: time, value, callbacks, completion. `FloatOnly` is the
// walk's common case, a float tween, with nothing to look up.
template <bool FloatOnly>
inline bool RunStep(TweenRecord& r, float dt) {
    r.elapsed += dt;
    bool sequence = !FloatOnly && r.kind == TweenKind::Sequence;
    float d = sequence ? TweenDuration(r) : r.duration;
    // A sequence ends with its last item, due by its items' measure.
    if (sequence && r.elapsed + SequenceSlack >= d) r.elapsed = std::max(r.elapsed, d);
    float t = d <= 0 ? 1.0f : std::min(r.elapsed / d, 1.0f);
    bool last = t >= 1.0f;
    if constexpr (FloatOnly) {
        // As ApplyFloat, with the setter known to be there.
        float e = EaseValue(r.ease, t);
        r.setter.Invoke<void, float>(r.from.x + (r.to.x - r.from.x) * e);
    } else {
        ApplyTween(r, t);
    }
    if (r.ended) return true;  // killed from inside
    if (r.onUpdate) r.onUpdate();
    if (r.ended) return true;
    if (last) {
        r.ended = true;
        r.completed = true;
        if (r.onComplete) r.onComplete();
    }
    return r.ended;
}

// Started, not waiting, not linked, with a setter: nothing but the step itself is due. The walk
// notes this in `steady` after a full step; whatever may change it (a link, a delay, joining a
// sequence) clears the note again.
inline bool IsSteadyFloat(const TweenRecord& r) {
    return r.kind == TweenKind::Float && r.started && !r.hasLink && !(r.delayElapsed < r.delay) &&
           r.setter;
}

}  // namespace

float TweenDuration(const TweenRecord& r) {
    if (r.kind != TweenKind::Sequence) return r.duration;
    const SequenceData& data = SequenceOf(r);
    float d = data.end;
    for (auto& it : data.items)
        if (it.tween) {
            const TweenRecord& child = *it.tween.Record();
            d = std::max(d, it.at + TweenDuration(child) + child.delay);
        }
    return d;
}

bool AdvanceTween(TweenRecord& r, float dt) {
    if (r.ended) return true;
    if (r.hasLink && !r.link) {
        r.ended = true;  // linked node destroyed: killed without completion
        return true;
    }
    if (r.delayElapsed < r.delay) {
        r.delayElapsed += dt;
        if (r.delayElapsed < r.delay) return false;
        dt = r.delayElapsed - r.delay;
    }
    if (!r.started) {
        r.started = true;
        StartTween(r);
    }
    return RunStep<false>(r, dt);
}

void CompleteTween(TweenRecord& r) {
    if (r.ended) return;
    if (!r.started) {
        r.started = true;
        StartTween(r);
    }
    r.elapsed = TweenDuration(r);
    ApplyTween(r, 1.0f);
    r.ended = true;
    r.completed = true;
    if (r.onUpdate) r.onUpdate();
    if (r.onComplete) r.onComplete();
}

// ---- manager ----

TweenManager& TweenManager::Instance() {
    static TweenManager* manager = new TweenManager;
    return *manager;
}

Tween TweenManager::Create() {
    TweenRecord* rec;
    if (!_free.empty()) {
        rec = _free.back();
        _free.pop_back();
    } else {
        if (_chunks.empty() || _usedInLastChunk == ChunkSize) {
            _chunks.push_back(std::make_unique<TweenRecord[]>(ChunkSize));
            _usedInLastChunk = 0;
        }
        rec = &_chunks.back()[_usedInLastChunk++];
    }
    rec->refs = 1;  // the list's
    _tweens.push_back(rec);
    return Tween(rec);
}

void TweenManager::Release(TweenRecord* rec) {
    // Dropping the callables and items may release further records; this one is already
    // unreachable, so it joins the free list only once it is clean.
    *rec = TweenRecord{};
    _free.push_back(rec);
}

void TweenManager::DropLeaving() {
    // Released captures may run code that ends more tweens; the batch is taken out of the
    // member first, and its buffer goes back for reuse when nothing else queued meanwhile.
    std::vector<TweenRecord*> batch;
    batch.swap(_leaving);
    for (TweenRecord* r : batch)
        if (--r->refs == 0) Release(r);
    batch.clear();
    if (_leaving.empty()) _leaving.swap(batch);
}

void TweenManager::Update(float scaledDelta, float unscaledDelta) {
    bool outer = !_updating;
    _updating = true;
    // The list only grows during a walk (removal waits for its end), but it may move as it
    // grows, so entries are read by index.
    size_t count = _tweens.size();
    for (size_t i = 0; i < count; ++i) {
        TweenRecord* t = _tweens[i];  // held by the list until after the walk
        bool steady = t->steady && !t->ended;
        if (!steady && (t->inSequence || t->ended)) {
            _needsCompaction = true;
            continue;
        }
        float dt = t->ignoreTimeScale ? unscaledDelta : scaledDelta;
        try {
            if (steady) {
                RunStep<true>(*t, dt);
            } else {
                AdvanceTween(*t, dt);
                t->steady = IsSteadyFloat(*t) && !t->inSequence;
            }
        } catch (const std::exception& e) {
            t->ended = true;
            std::string where = t->hasLink && t->link ? t->link->Path() : "(no node)";
            Log::Error("tween callback on '" + where + "' failed: " + e.what());
        }
        if (t->ended) _needsCompaction = true;
    }
    if (!outer) return;
    _updating = false;
    // Tweens ended or moved into sequences outside a walk are found by the next one.
    if (!_needsCompaction) return;
    _needsCompaction = false;
    size_t kept = 0;
    for (TweenRecord* t : _tweens) {
        if (t->ended || t->inSequence)
            _leaving.push_back(t);
        else
            _tweens[kept++] = t;
    }
    _tweens.resize(kept);
    DropLeaving();
}

void TweenManager::KillAll() {
    for (TweenRecord* t : _tweens) t->ended = true;
    // During an update the walk still holds them; they go with the ended ones after it.
    if (_updating) {
        _needsCompaction = true;
        return;
    }
    _leaving.insert(_leaving.end(), _tweens.begin(), _tweens.end());
    _tweens.clear();
    DropLeaving();
}

size_t TweenManager::ActiveCount() const {
    size_t n = 0;
    for (TweenRecord* t : _tweens)
        if (!t->ended && !t->inSequence) ++n;
    return n;
}
