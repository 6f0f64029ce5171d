// Node helpers: component lookup on a node or on a descendant reached by a "/"
// path, and showing or hiding nodes by scale (a hidden node stays active, so its
// components, physics and timers keep running).
#pragma once

#include <string>
#include <string_view>

#include "engine/log/log.h"
#include "engine/scene/scene_node.h"
#include "engine/scene/transform.h"

namespace NodeExtension {

// The T on the node itself when `path` is empty (no message when missing);
// otherwise the T on the descendant the path names, logging
// "<start node> not <type> component!" when that node lacks it.
template <class T>
T* GetCom(Transform& start, std::string_view path) {
    SceneNode& startNode = start.Node();
    if (path.empty()) return startNode.GetComponent<T>();
    Transform* found = start.Find(path);
    if (!found) {
        Log::Error(startNode.name + " has no child at '" + std::string(path) + "'");
        return nullptr;
    }
    T* com = found->Node().template GetComponent<T>();
    if (!com) Log::Error(startNode.name + " not " + T::StaticTypeName + " component!");
    return com;
}

template <class T>
T* GetCom(SceneNode& node, std::string_view path) {
    return GetCom<T>(node.GetTransform(), path);
}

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
