// One coin's two-leg flight.
#include "ui/ui_currency_collect.h"

#include "engine/random/random_source.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"

void UICurrencyCollect::Reflect(FieldVisitor& v) {
    v.Field("t1", t1);
    v.Field("t2", t2);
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

    Ref<SceneNode> coin(Node());
    Tweens::Sequence()
        .Append(Tweens::Path(t, _v_middle, t1, PathType::CatmullRom, 10).SetEase(Ease::Linear))
        .AppendInterval(0.1f)
        .Append(Tweens::Path(t, _v_end, t2, PathType::CatmullRom, 10).SetEase(Ease::Linear))
        .AppendCallback([coin] {
            // A later burst may have removed the coin already.
            if (coin) coin->GetScene()->Destroy(coin.Get());
        });
}
