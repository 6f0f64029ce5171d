/*
 * Hands out scene nodes by key, with the active flag as its only record of which are free.
 * CreateObject reactivates the first inactive node of the key, or instantiates and lists a new
 * one; CollectObject deactivates a node without moving it from its list. Nodes in use therefore
 * stay listed, and Clear destroys them along with the free ones.
 */
#include "core/object_pool.h"

#include "core/tessel/service_host.h"
#include "engine/scene/scene.h"

// The result points into `cache`, so adding or erasing a key can invalidate it; look it up again
// after either.
std::vector<Ref<SceneNode>>* ObjectPool::Find(const std::string& key) {
    for (auto& [k, list] : cache)
        if (k == key) return &list;
    return nullptr;
}

SceneNode* ObjectPool::CreateObject(const std::string& key, const NodeTemplate& prefab,
                                    Transform* parent, Vec3 localPosition) {
    SceneNode* node = nullptr;
    if (auto* list = Find(key)) {
        // A node destroyed behind the pool's back throws here: every node of a
        // key must live until Clear.
        for (auto& r : *list)
            if (!r->ActiveSelf()) {
                node = r.Get();
                break;
            }
    }
    if (node) {
        node->GetTransform().SetLocalPosition(localPosition);
        node->GetTransform().SetParent(parent, true);
        node->name = key;
    } else {
        node = Instantiate(prefab, parent);
        node->GetTransform().SetLocalPosition(localPosition);
        node->name = key;
        auto* list = Find(key);
        if (!list) {
            cache.emplace_back(key, std::vector<Ref<SceneNode>>{});
            list = &cache.back().second;
        }
        list->push_back(Ref<SceneNode>(node));
    }
    node->SetActive(true);
    return node;
}

void ObjectPool::CollectObject(SceneNode* node) {
    Ref<SceneNode> r(node);
    if (r) r->SetActive(false);
}

void ObjectPool::CollectObject(SceneNode* node, float delay) {
    Core::ServiceHost().StartRoutine(Collect(Ref<SceneNode>(node), delay));
}

// The Ref is held across the wait instead of a raw pointer, so a node destroyed during the delay
// is ignored.
Routine ObjectPool::Collect(Ref<SceneNode> node, float delay) {
    co_await WaitSeconds{delay};
    CollectObject(node.Get());
}

void ObjectPool::Clear(const std::string& key) {
    for (size_t i = 0; i < cache.size(); ++i)
        if (cache[i].first == key) {
            for (auto& r : cache[i].second)
                if (r) Destroy(r.Get());
            cache.erase(cache.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

void ObjectPool::ClearAll() {
    // Keys are copied first because Clear erases from `cache`, which would break a loop running
    // over it.
    std::vector<std::string> keys;
    for (auto& [k, list] : cache) keys.push_back(k);
    for (auto& k : keys) Clear(k);
}
