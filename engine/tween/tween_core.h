// Internals of the tween facility shared by tweens and sequences.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/scene/object.h"
#include "engine/tween/tween.h"

class TweenCore {
public:
    virtual ~TweenCore() = default;

    // Advances by `dt` seconds; returns true once the tween has ended.
    bool Advance(float dt);
    // Jumps to the end (when not ended) and completes.
    void Complete();
    void Kill() { _ended = true; }

    bool Ended() const { return _ended; }
    bool Completed() const { return _completed; }
    virtual float Duration() const { return _duration; }

    // What every update reads comes first, so that a step touches few cache lines.
    float elapsed = 0;
    float delay = 0;
    Ease ease = Ease::OutQuad;
    bool ignoreTimeScale = false;
    bool inSequence = false;
    bool hasLink = false;

protected:
    bool _started = false;
    bool _ended = false;
    bool _completed = false;
    bool _isSequence = false;  // its duration follows its items
    float _duration = 0;
    float _delayElapsed = 0;

public:
    std::function<void()> onUpdate;
    std::function<void()> onComplete;
    Ref<SceneNode> link;

protected:
    virtual void OnStart() {}
    // `t` is the raw progress in [0, 1]; value tweens apply the eased value.
    virtual void Apply(float t) = 0;

    friend class SequenceCore;
};

class SequenceCore final : public TweenCore {
public:
    SequenceCore() {
        ease = Ease::Linear;
        _isSequence = true;
    }
    struct Item {
        float at = 0;
        std::shared_ptr<TweenCore> tween;  // null for a callback
        std::function<void()> callback;
        bool fired = false;
    };
    std::vector<Item> items;
    float end = 0;        // where Append places the next element
    float lastStart = 0;  // start of the last appended element, for Join

    float Duration() const override;

protected:
    void Apply(float t) override;
};
