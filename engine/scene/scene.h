// The live scene: owns the node tree, runs the lifecycle hooks, answers lookups,
// copies node trees and destroys nodes at the end of the frame.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/node_template.h"
#include "engine/scene/scene_node.h"

class Scene {
public:
    explicit Scene(std::string name = "Scene");
    ~Scene();
    Scene(const Scene&) = delete;

    const std::string& Name() const { return _name; }
    // The invisible root; top-level nodes are its children.
    SceneNode& Root() { return *_root; }

    // The scene the running frame works on (set by the engine).
    static Scene* Current();
    static void SetCurrent(Scene* scene);

    // Creates a top-level node (or a child of `parent`); it wakes at once if active.
    SceneNode* CreateNode(const std::string& name, Transform* parent = nullptr);
    // Adopts a tree built outside the scene (by a loader) under `parent`, then
    // wakes every component of its active nodes in hierarchy order.
    SceneNode* Adopt(std::unique_ptr<SceneNode> tree, Transform* parent = nullptr);

    // Lookups. Name and tag consider active nodes only; the path is "/"-separated
    // from the root (a leading "/" is optional) and finds inactive nodes too.
    SceneNode* Find(std::string_view name);
    SceneNode* FindWithTag(std::string_view tag);
    std::vector<SceneNode*> FindAllWithTag(std::string_view tag);
    SceneNode* FindPath(std::string_view path);
    template <class T>
    T* FindComponent() {
        return _root->GetComponentInChildren<T>(false);
    }
    template <class T>
    std::vector<T*> FindComponents() {
        return _root->GetComponentsInChildren<T>(false);
    }

    // Copies `original` (a live node or a template's root) with its components
    // and field values; references into the copied tree point at the copy. The
    // copy is named "<name>(Clone)", keeps the original's local pose under
    // `parent` (the scene root when null) and wakes at once if active.
    SceneNode* Instantiate(const SceneNode& original, Transform* parent = nullptr);
    SceneNode* Instantiate(const NodeTemplate& original, Transform* parent = nullptr);

    // Takes effect at the end of the frame (see FlushDestroyed).
    void Destroy(SceneNode* node);
    void Destroy(Component* component);

    // Frame phases, called by the engine's frame loop.
    void RunPendingStarts();
    void RunFixedUpdate();
    void RunUpdate();
    void RunLateUpdate();
    // Disables, runs destroyed hooks, and frees what Destroy queued this frame.
    void FlushDestroyed();
    // Called (by physics) for every node being freed, before it is freed.
    std::vector<std::function<void(SceneNode&)>> onNodeFreed;

    // Templates known by name (loaded with the scene or registered by code).
    void AddTemplate(std::shared_ptr<NodeTemplate> t);
    std::shared_ptr<const NodeTemplate> FindTemplate(std::string_view name) const;

    // Lifecycle plumbing used by SceneNode.
    void NodeActivityChanged(SceneNode& node, bool wasActive);
    void ComponentAttached(Component& c);
    void ComponentEnabledChanged(Component& c);

private:
    void CollectActive(std::vector<Component*>& out);
    // Runs one every-frame hook on each started, active and enabled component.
    void RunStartedHook(const char* name, void (Component::*hook)());
    void WakeSubtree(SceneNode& node);
    void DisableSubtree(SceneNode& node);
    void EnableSubtree(SceneNode& node);
    void DestroyHooks(SceneNode& node);
    void MarkTreeDestroyed(SceneNode& node);

    std::string _name;
    std::unique_ptr<SceneNode> _root;
    std::vector<Ref<SceneNode>> _destroyQueue;
    std::vector<Ref<Component>> _componentDestroyQueue;
    std::vector<Component*> _scratch;
    std::map<std::string, std::shared_ptr<NodeTemplate>, std::less<>> _templates;
};

// Runs `call` as one hook of `component`; a throw is logged as an error naming
// the node and the hook, and the frame goes on.
void RunHook(Component& component, const char* hook, const std::function<void()>& call);
// Logs an error for code that threw outside a hook (a routine step, a tween callback).
void ReportError(const std::string& where, const std::string& nodePath, const std::exception& e);

// Conveniences over the current scene.
SceneNode* Instantiate(const SceneNode& original, Transform* parent = nullptr);
SceneNode* Instantiate(const NodeTemplate& original, Transform* parent = nullptr);
void Destroy(SceneNode* node);
void Destroy(Component* component);
