// A node of the scene: name, tag, layer, active flag, transform, components and children.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/transform.h"

class Scene;

class SceneNode : public Object {
public:
    explicit SceneNode(std::string name = "Node");
    SceneNode(const SceneNode&) = delete;
    ~SceneNode() override;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    Transform& GetTransform() { return _transform; }
    const Transform& GetTransform() const { return _transform; }

    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const;
    // Runs enable/disable hooks (and wakes never-woken components) for the part
    // of the subtree whose activity in the hierarchy changes.
    void SetActive(bool active);

    // The scene this node belongs to; nullptr for a node held by a template.
    Scene* GetScene() const { return _scene; }
    SceneNode* Parent() const { return _parent; }
    const std::vector<std::unique_ptr<SceneNode>>& Children() const { return _children; }
    // "/Canvas/Panel" style path from the scene root, for messages.
    std::string Path() const;

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        AttachComponent(std::move(c));
        return raw;
    }
    void AttachComponent(std::unique_ptr<Component> c);
    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

    template <class T>
    T* GetComponent() const {
        for (auto& c : _components)
            if (T* t = As<T>(*c); t && c->Alive()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : _components)
            if (T* t = As<T>(*c); t && c->Alive()) out.push_back(t);
        return out;
    }
    // This node first, then descendants depth first; inactive nodes are skipped
    // unless `includeInactive`.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        Walk(includeInactive, [&](const SceneNode& n) {
            found = n.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        GetComponentsInChildren(out, includeInactive);
        return out;
    }
    // The same into `out` (cleared first), so that a caller can reuse its buffer.
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        out.clear();
        Walk(includeInactive, [&](const SceneNode& n) {
            for (auto& c : n._components)
                if (T* t = As<T>(*c); t && c->Alive()) out.push_back(t);
            return true;
        });
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const SceneNode* n = this; n; n = n->_parent)
            if (T* t = n->GetComponent<T>()) return t;
        return nullptr;
    }

    // Depth-first walk from this node; the visitor returns false to stop.
    // Inactive nodes (and their subtrees) are skipped unless `includeInactive`.
    void VisitTree(bool includeInactive, const std::function<bool(const SceneNode&)>& visit) const;
    // The same with the visitor inlined (no function object per call).
    template <class F>
    void Walk(bool includeInactive, F&& visit) const {
        if (!includeInactive && !ActiveInHierarchy()) return;
        WalkFrom(includeInactive, visit);
    }

    // Creates an empty child node.
    SceneNode* CreateChild(const std::string& childName);
    // Takes a tree built outside the scene as the last child (it wakes if this
    // node is in a scene and active).
    SceneNode* AdoptChild(std::unique_ptr<SceneNode> child);

private:
    friend class Transform;
    friend class Scene;
    friend class NodeTemplate;
    friend class Component;
    friend class NodeCopier;

    // Below the first node, activity is a matter of each child's own flag.
    template <class F>
    bool WalkFrom(bool includeInactive, F& visit) const {
        if (!Alive()) return true;
        if (!visit(*this)) return false;
        for (size_t i = 0; i < _children.size(); ++i) {
            const SceneNode& c = *_children[i];
            if (!includeInactive && !c._activeSelf) continue;
            if (!c.WalkFrom(includeInactive, visit)) return false;
        }
        return true;
    }
    // A component as T, by its type's number rather than a cast chain.
    template <class T>
    static T* As(Component& c) {
        if constexpr (std::is_base_of_v<Component, T>)
            return ComponentIs<T>(c) ? static_cast<T*>(&c) : nullptr;
        else
            return dynamic_cast<T*>(&c);
    }
    void SetSceneRecursive(Scene* scene);

    Transform _transform{*this};
    bool _activeSelf = true;
    bool _destroyQueued = false;
    Scene* _scene = nullptr;
    uint32_t _order = 0;  // place in the scene's depth-first order, as last numbered
    SceneNode* _parent = nullptr;
    std::vector<std::unique_ptr<SceneNode>> _children;
    std::vector<std::unique_ptr<Component>> _components;
};

template <class T>
T* Component::GetComponent() const {
    return _node->GetComponent<T>();
}
