#include "core/util/tween_number.h"

#include <utility>

#include "engine/scene/component.h"
#include "engine/scene/scene_node.h"

namespace Util {

// The callbacks go to the tween as they are (an empty one is skipped there), so that a number
// animated during a game needs nothing beyond the tween itself.
Tween TweenNumber(float originNum, float targetNum, float duration,
                  std::function<void(float)> updateCb, std::function<void()> finishCb,
                  Component* bindObj) {
    Tween t =
        Tweens::To([originNum] { return originNum; }, std::move(updateCb), targetNum, duration);
    t.OnComplete(std::move(finishCb));
    if (bindObj && bindObj->Alive()) t.SetLink(bindObj->Node());
    return t;
}

}  // namespace Util
