// Making nodes clickable from code, and the placeholder for localised labels.
#pragma once

#include <functional>
#include <string_view>

#include "engine/scene/scene_node.h"
#include "engine/scene/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace NodeExtension {

// Makes the node clickable and adds `action` to its click listeners. A node without a Button
// gets one, and, when it has neither an Image nor an EmptyRaycast, an EmptyRaycast first so
// that its rectangle catches the pointer without drawing. `normalEffectAudio` is not read.
void BindEvent(SceneNode& node, std::function<void()> action, bool normalEffectAudio = true);
void BindEvent(Transform& transform, std::function<void()> action, bool normalEffectAudio = true);
// Adds one more click listener that calls `action` (when it is set); earlier ones stay.
// Throws std::invalid_argument "BindEvent button is null" for a null button.
void BindEvent(Button* button, std::function<void()> action, bool normalEffectAudio = true);

}  // namespace NodeExtension

namespace Util {

// Labels are not localised yet: this does nothing.
void SetLocalizedText(Text& label, std::string_view gpID);

}  // namespace Util
