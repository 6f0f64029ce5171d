// Showing and hiding nodes by scale: a hidden node stays active, so its
// components, physics and timers keep running.
#pragma once

#include "engine/scene/scene_node.h"

namespace NodeExtension {

// Local scale (0, 0, 0).
void SetHide(SceneNode& x);
void SetHide(Transform& x);
// Local scale (1, 1, 1).
void SetShow(SceneNode& x);
void SetShow(Transform& x);
// SetShow when `state`, else SetHide.
void SetShowState(SceneNode& x, bool state);
void SetShowState(Transform& x, bool state);

}  // namespace NodeExtension
