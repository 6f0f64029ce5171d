// Reuses scene nodes by key: a collected node is only deactivated, and the next
// request for its key reactivates it before a new one is made from a template.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/tessel/singleton.h"
#include "engine/math/vec.h"
#include "engine/scene/object.h"
#include "engine/time/routine.h"

class NodeTemplate;
class SceneNode;
class Transform;

class ObjectPool final : public Tessel::Singleton<ObjectPool> {
public:
    SceneNode* CreateObject(const std::string& key, const NodeTemplate& prefab, Transform* parent,
                            Vec3 localPosition);
    // Frees the node at once (deactivates it); a destroyed node is ignored.
    void CollectObject(SceneNode* node);
    // Frees it after `delay` seconds of game time, on the GameRoot host.
    void CollectObject(SceneNode* node, float delay);
    Routine Collect(Ref<SceneNode> node, float delay);
    // Destroys every node of the key and forgets the key.
    void Clear(const std::string& key);
    void ClearAll();

    // Keys in first-use order, each with its nodes in creation order.
    std::vector<std::pair<std::string, std::vector<Ref<SceneNode>>>> cache;

private:
    friend class Tessel::Singleton<ObjectPool>;
    ObjectPool() = default;
    std::vector<Ref<SceneNode>>* Find(const std::string& key);
};
