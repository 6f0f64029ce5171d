// Animates a number from a start to an end value, reporting each value and the end.
#pragma once

#include <functional>

#include "engine/tween/tween.h"

class Component;

namespace Util {

// Values reach `updateCb` from the frame's tween update, never from inside this
// call. With `bindObj`, the tween dies with that node, without `finishCb`.
Tween TweenNumber(float originNum, float targetNum, float duration,
                  std::function<void(float)> updateCb, std::function<void()> finishCb,
                  Component* bindObj = nullptr);

}  // namespace Util
