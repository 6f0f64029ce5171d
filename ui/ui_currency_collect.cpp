// One coin's two-leg flight.
#include "ui/ui_currency_collect.h"

#include <algorithm>

#include "engine/random/random_source.h"
#include "engine/scene/scene.h"

namespace {
constexpr float PauseSeconds = 0.1f;  // between the hop and the flight
// A step that ends a hair short of a leg's start (the frame times do not add up exactly)
// counts as reaching it.
constexpr float Tolerance = 1e-6f;
}  // namespace

void UICurrencyCollect::Reflect(FieldVisitor& v) {
    v.Field("t1", t1);
    v.Field("t2", t2);
}

void UICurrencyCollect::OnDestroy() {
    // The flight calls back into this component; it must not outlive it.
    StopFlight();
}

void UICurrencyCollect::SetFlyParam(float mTime) {
    t1 = 0.2f * mTime;
    t2 = 0.4f * mTime;
}

// The coin and its holder go last among their siblings so they draw above the rest
// of the interface.
void UICurrencyCollect::InitAnimation(Transform& target) {
    Transform& t = GetTransform();
    _startPos1 = t.Position();
    _endPos = target.Position();
    t.SetAsLastSibling();
    if (Transform* parent = t.Parent()) parent->SetAsLastSibling();

    int dx = RandomSource::Range(-200, 250);
    int dy = RandomSource::Range(50, 250);
    _v_middle[0] = _startPos1 + Vec3{float(dx), float(dy), 0};
    _v_end[0] = _endPos;

    // The hop, the pause and the flight, one after the other on the tween facility's scaled
    // clock. Each leg is a path through one waypoint (a Catmull-Rom path through one point is
    // the straight segment) at linear easing: constant speed along the segment from where the
    // coin is when the leg starts. One tween carries the three, its value being the seconds
    // into the flight.
    StopFlight();
    _legs[0] = Leg{0, t1, {}};
    _legs[1] = Leg{t1 + PauseSeconds, t2, {}};
    _landAt = _legs[1].at + t2;
    _landed = false;
    UICurrencyCollect* self = this;  // the flight ends with the component (OnDestroy)
    _flight = Tweens::To([] { return 0.0f; }, [self](float seconds) { self->Fly(seconds); },
                         _landAt, _landAt)
                  .SetEase(Ease::Linear)
                  .SetLink(Node());
}

void UICurrencyCollect::StopFlight() {
    _flight.Kill();
    _flight = Tween();
}

void UICurrencyCollect::Fly(float seconds) {
    if (_landed) return;
    Transform& t = GetTransform();
    const Vec3 ends[2] = {_v_middle[0], _v_end[0]};
    for (int i = 0; i < 2; ++i) {
        Leg& leg = _legs[i];
        if (leg.ended || seconds + Tolerance < leg.at) continue;
        if (!leg.started) {
            leg.started = true;
            leg.from = t.Position();
        }
        float u = leg.seconds <= 0 ? 1.0f
                                   : std::min(std::max(seconds - leg.at, 0.0f) / leg.seconds, 1.0f);
        t.SetPosition(Vec3::Lerp(leg.from, ends[i], u));
        if (u >= 1.0f) leg.ended = true;
    }
    if (seconds + Tolerance >= _landAt) Land();
}

void UICurrencyCollect::Land() {
    _landed = true;
    _flight = Tween();  // the tween facility holds the running tween till its end
    SceneNode& coin = Node();
    if (backToPool)
        coin.SetActive(false);
    else if (Scene* scene = coin.GetScene())
        scene->Destroy(&coin);
}
