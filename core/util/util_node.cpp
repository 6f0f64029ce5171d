// Node lookups and placeholders.
#include "core/util/util_node.h"

#include "engine/log/log.h"
#include "engine/scene/scene.h"

namespace Util {

SceneNode* Child(SceneNode& go, std::string_view subnode) {
    return Child(go.GetTransform(), subnode);
}

SceneNode* Child(Transform& go, std::string_view subnode) {
    Transform* t = go.Find(subnode);
    return t ? &t->Node() : nullptr;
}

SceneNode* Peer(SceneNode& go, std::string_view subnode) {
    // The raw parent: for a top-level node that is the scene's hidden root.
    SceneNode* parent = go.Parent();
    // The path is resolved from the parent, so `go` itself can also be found by its own name.
    return parent ? Child(*parent, subnode) : nullptr;
}

SceneNode* Peer(Transform& go, std::string_view subnode) {
    return Peer(go.Node(), subnode);
}

// With children A (a1, a2) and B (b1) the result is A, B, a1, a2, b1. The recursion goes as deep
// as the tree.
std::vector<Transform*> GetAllChild(Transform& transform) {
    std::vector<Transform*> out;
    const int count = transform.ChildCount();
    for (int i = 0; i < count; ++i) out.push_back(transform.GetChild(i));
    for (int i = 0; i < count; ++i) {
        Transform* child = transform.GetChild(i);
        // A leaf would only add an empty list, so its call is spared.
        if (child->ChildCount() == 0) continue;
        std::vector<Transform*> below = GetAllChild(*child);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

void ClearChild(Transform* go) {
    if (!go) return;
    SceneNode& node = go->Node();
    // Walks the node's own child list, so it relies on Destroy not removing entries from that list
    // before the loop ends.
    for (auto& child : node.Children()) {
        // A node outside any scene falls back to the free Destroy function.
        if (Scene* scene = node.GetScene())
            scene->Destroy(child.get());
        else
            Destroy(child.get());
    }
}

void ShowWaitLoading(const std::function<void()>&) {
    Log::Warning("待补充：ShowWaitLoading");
}

void HideWaitLoading() {
    Log::Warning("待补充：HideWaitLoading");
}

void OpenRayMask() {}

void CloseRayMask() {}

}  // namespace Util
