// The live scene: owns the node tree, runs the lifecycle hooks, answers lookups,
// copies node trees and destroys nodes at the end of the frame.
#pragma once

#include <deque>
#include <exception>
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
    // The same into a buffer the caller keeps.
    template <class T>
    void FindComponents(std::vector<T*>& out) {
        _root->GetComponentsInChildren<T>(out, false);
    }

    // Counts every change of which nodes and components make up the scene, where they hang
    // and what is active: nodes added, moved, reordered, activated, deactivated or freed,
    // components added or freed. Callers that keep lists of found components refresh them
    // when it moves; handles in such lists stay valid while it stands still.
    uint64_t StructureVersion() const { return _structureVersion; }
    // The part of those changes that can alter the UI's lists: every move of nodes, interface
    // parts added, enabled, disabled or freed, and nodes turned on or off that hold one.
    uint64_t InterfaceVersion() const { return _interfaceVersion; }
    // Different for every scene the program creates (caches keyed by scene use it).
    uint64_t Serial() const { return _serial; }
    // Nodes in the tree (the hidden root not counted), and how many are active in it.
    void CountNodes(int& all, int& active) const;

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
    const std::map<std::string, std::shared_ptr<NodeTemplate>, std::less<>>& Templates() const {
        return _templates;
    }

    // Lifecycle plumbing used by SceneNode and Transform.
    void NodeActivityChanged(SceneNode& node, bool wasActive);
    void ComponentAttached(Component& c);
    void ComponentEnabledChanged(Component& c);
    // `moved` was added, moved under another parent or given another place among siblings.
    void HierarchyChanged(const SceneNode& moved);

private:
    enum EveryFrameHook { FixedUpdateHook, UpdateHook, LateUpdateHook, HookCount };

    // Components of a subtree, held for one walk of hooks over it (see scene.cpp).
    class Snapshot {
    public:
        Snapshot(Scene& scene, const SceneNode& node, bool ownFlagsOn);
        ~Snapshot();
        const std::vector<Ref<Component>>& List() const { return *_list; }

    private:
        Scene& _scene;
        std::vector<Ref<Component>>* _list;
    };

    // Runs one every-frame hook over the components listed for it (see _hookLists).
    void RunListedHook(EveryFrameHook which, const char* name, void (Component::*hook)());
    void DisableSubtree(SceneNode& node);
    void EnableSubtree(SceneNode& node);
    void DestroyHooks(SceneNode& node);
    void MarkTreeDestroyed(SceneNode& node);

    // Bookkeeping of the hook lists and of the components waiting to start.
    void Awoken(Component& c);
    void Started(Component& c);
    void List(Component& c);
    void Unlist(Component& c);
    void Forget(Component& c);  // the component is being freed
    // Lists and unlists the components under `node` to match their activity now.
    void Reconcile(SceneNode& node);
    void ReconcileFrom(SceneNode& node, bool active);
    // Depth-first numbers for every node, when the hierarchy changed since the last numbering.
    void NumberNodes();
    // Hierarchy order of two components: their nodes' numbers, then their place on the node.
    static bool Before(const Component* a, const Component* b);
    void SortIfNeeded(EveryFrameHook which);
    // Whether any component of the subtree is in one of the every-frame hook lists.
    static bool HoldsListedComponent(const SceneNode& node);

    std::string _name;
    std::unique_ptr<SceneNode> _root;
    std::vector<Ref<SceneNode>> _destroyQueue;
    std::vector<Ref<Component>> _componentDestroyQueue;
    std::map<std::string, std::shared_ptr<NodeTemplate>, std::less<>> _templates;

    // Per every-frame hook, the started components on active nodes whose type overrides the
    // hook, kept in hierarchy order (sorted again before a walk when something was added or
    // the hierarchy changed). The enabled flag is read at the call: a component re-enabled
    // by an earlier hook of the same walk is reached in that walk.
    std::vector<Component*> _hookLists[HookCount];
    bool _hookListSorted[HookCount] = {true, true, true};
    // Woken and not yet started (on active nodes or not); empty in a frame with nothing to start.
    std::vector<Component*> _pendingStarts;
    uint64_t _pendingLookedAt = 0;  // the structure version when they were last looked at
    // The walks' copies of the lists, reused frame after frame.
    std::vector<Component*> _walk;
    std::deque<std::vector<Ref<Component>>> _snapshots;  // by nesting depth; kept stable
    size_t _snapshotDepth = 0;
    uint64_t _hierarchyVersion = 1;  // bumped when node numbers may be out of order
    uint64_t _numberedAt = 0;
    uint64_t _structureVersion = 1;
    uint64_t _interfaceVersion = 1;
    uint64_t _serial;
};

// Logs the failure of one hook (`e` null for a throw of something that is no exception).
void ReportHookFailure(Component& component, const char* hook, const std::exception* e);

// Runs `call` as one hook of `component`; a throw is logged as an error naming
// the node and the hook, and the frame goes on.
template <class F>
void RunHook(Component& component, const char* hook, F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        ReportHookFailure(component, hook, &e);
    } catch (...) {
        ReportHookFailure(component, hook, nullptr);
    }
}
// Logs an error for code that threw outside a hook (a routine step, a tween callback).
void ReportError(const std::string& where, const std::string& nodePath, const std::exception& e);

// Conveniences over the current scene.
SceneNode* Instantiate(const SceneNode& original, Transform* parent = nullptr);
SceneNode* Instantiate(const NodeTemplate& original, Transform* parent = nullptr);
void Destroy(SceneNode* node);
void Destroy(Component* component);
