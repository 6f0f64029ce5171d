// Node lookups relative to a node, clearing children, and placeholders for
// the loading indicator and the touch mask.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "engine/scene/scene_node.h"

namespace Util {

// The node at the "/"-separated path `subnode` below `go` (inactive nodes
// included), or nullptr.
SceneNode* Child(SceneNode& go, std::string_view subnode);
SceneNode* Child(Transform& go, std::string_view subnode);
// The same lookup below `go`'s parent (for a top-level node: among the
// top-level nodes of its scene); nullptr when `go` has no parent at all.
SceneNode* Peer(SceneNode& go, std::string_view subnode);
SceneNode* Peer(Transform& go, std::string_view subnode);
// Every descendant once: the direct children in order first, then the
// descendants of each child in turn.
std::vector<Transform*> GetAllChild(Transform& transform);
// Destroys every child of `go` (at the end of the frame); nothing when `go`
// is null.
void ClearChild(Transform* go);

// The loading indicator does not exist yet: these log a warning, and
// `action` is not called.
void ShowWaitLoading(const std::function<void()>& action);
void HideWaitLoading();
// The touch mask does not exist yet: these do nothing.
void OpenRayMask();
void CloseRayMask();

}  // namespace Util
