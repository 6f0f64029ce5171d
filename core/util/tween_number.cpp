#include "core/util/tween_number.h"

#include <memory>

#include "engine/scene/component.h"
#include "engine/scene/scene_node.h"

namespace Util {
namespace {
struct Capture {
    float originNum;
    std::function<void(float)> updateCb;
    std::function<void()> finishCb;
};
}  // namespace

Tween TweenNumber(float originNum, float targetNum, float duration,
                  std::function<void(float)> updateCb, std::function<void()> finishCb,
                  Component* bindObj) {
    auto rec =
        std::make_shared<Capture>(Capture{originNum, std::move(updateCb), std::move(finishCb)});
    Tween t = Tweens::To([rec] { return rec->originNum; },
                         [rec](float v) {
                             if (rec->updateCb) rec->updateCb(v);
                         },
                         targetNum, duration);
    t.OnComplete([rec] {
        if (rec->finishCb) rec->finishCb();
    });
    if (bindObj && bindObj->Alive()) t.SetLink(bindObj->Node());
    return t;
}

}  // namespace Util
