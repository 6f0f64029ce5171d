// Finding the children the delivery rules expect in the scene. A missing one is a
// scene configuration error: it throws, and the engine reports it at the hook.
#pragma once

#include <string>
#include <string_view>

#include "engine/scene/scene_node.h"

namespace Logic {

inline SceneNode& ChildAt(SceneNode& node, std::string_view path) {
    Transform* found = node.GetTransform().Find(path);
    if (!found)
        throw MissingReferenceError(node.Path() + " has no child at '" + std::string(path) + "'");
    return found->Node();
}

}  // namespace Logic
