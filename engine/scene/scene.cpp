#include "engine/scene/scene.h"

#include <algorithm>

#include "engine/log/log.h"
#include "engine/time/routine.h"

namespace {
Scene* gCurrent = nullptr;
}

void ReportError(const std::string& where, const std::string& nodePath, const std::exception& e) {
    Log::Error(where + " on '" + nodePath + "' failed: " + e.what());
}

void ReportHookFailure(Component& component, const char* hook, const std::exception* e) {
    if (e) {
        ReportError(std::string(component.TypeName()) + "." + hook, component.Node().Path(), *e);
        return;
    }
    Log::Error(std::string(component.TypeName()) + "." + hook + " on '" + component.Node().Path() +
               "' threw a non-standard exception");
}

Scene::Scene(std::string name) : _name(std::move(name)), _root(std::make_unique<SceneNode>("")) {
    static uint64_t serials = 0;
    _serial = ++serials;
    _root->_scene = this;
}

Scene::~Scene() {
    // OnDisable comes before OnDestroy, as in FlushDestroyed. Exceptions are swallowed because one
    // leaving a destructor would end the program.
    try {
        DisableSubtree(*_root);
        DestroyHooks(*_root);
    } catch (...) {
    }
    for (auto& f : onNodeFreed) f(*_root);
    // Run while the lists still exist, since Forget removes each component from them. Handles held
    // elsewhere read empty from here on.
    MarkTreeDestroyed(*_root);
    for (auto& list : _hookLists) list.clear();
    _pendingStarts.clear();
    if (gCurrent == this) gCurrent = nullptr;
}

Scene* Scene::Current() {
    return gCurrent;
}
void Scene::SetCurrent(Scene* scene) {
    gCurrent = scene;
}

SceneNode* Scene::CreateNode(const std::string& name, Transform* parent) {
    return Adopt(std::make_unique<SceneNode>(name), parent);
}

SceneNode* Scene::Adopt(std::unique_ptr<SceneNode> tree, Transform* parent) {
    SceneNode* parentNode = parent ? &parent->Node() : _root.get();
    SceneNode* raw = tree.get();
    tree->_parent = parentNode;
    parentNode->_children.push_back(std::move(tree));
    raw->SetSceneRecursive(this);
    HierarchyChanged(*raw);
    if (raw->ActiveInHierarchy()) EnableSubtree(*raw);
    return raw;
}

SceneNode* Scene::Find(std::string_view name) {
    SceneNode* found = nullptr;
    // Starts at the root's children: the hidden root has an empty name and must not be found by
    // one.
    for (auto& top : _root->_children) {
        top->VisitTree(false, [&](const SceneNode& n) {
            if (n.name == name) found = const_cast<SceneNode*>(&n);
            return found == nullptr;
        });
        if (found) break;
    }
    return found;
}

SceneNode* Scene::FindWithTag(std::string_view tag) {
    auto all = FindAllWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

std::vector<SceneNode*> Scene::FindAllWithTag(std::string_view tag) {
    std::vector<SceneNode*> out;
    for (auto& top : _root->_children)
        top->VisitTree(false, [&](const SceneNode& n) {
            if (n.tag == tag) out.push_back(const_cast<SceneNode*>(&n));
            return true;
        });
    return out;
}

SceneNode* Scene::FindPath(std::string_view path) {
    // "/A/B" and "A/B" mean the same path, and "/" alone finds nothing.
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (path.empty()) return nullptr;
    Transform* t = _root->GetTransform().Find(path);
    return t ? &t->Node() : nullptr;
}

void Scene::Destroy(SceneNode* node) {
    // The flag keeps a node from being queued twice, and the hidden root cannot be destroyed this
    // way.
    if (!node || !node->Alive() || node == _root.get() || node->_destroyQueued) return;
    node->_destroyQueued = true;
    _destroyQueue.emplace_back(node);
}

void Scene::Destroy(Component* component) {
    if (!component || !component->Alive()) return;
    // A component may be queued twice. The first entry destroys it, after which the second handle
    // reads empty and is skipped.
    _componentDestroyQueue.emplace_back(component);
}

void Scene::CountNodes(int& all, int& active) const {
    all = 0;
    active = 0;
    _root->Walk(true, [&](const SceneNode&) {
        ++all;
        return true;
    });
    _root->Walk(false, [&](const SceneNode&) {
        ++active;
        return true;
    });
    --all;  // the hidden root
    --active;
}

namespace {
bool HoldsInterfacePart(const SceneNode& node);
}  // namespace

bool Scene::HoldsListedComponent(const SceneNode& node) {
    for (auto& c : node._components)
        if (c->_listed && (c->HookMask() & AllEveryFrameHooks)) return true;
    for (auto& child : node._children)
        if (HoldsListedComponent(*child)) return true;
    return false;
}

void Scene::HierarchyChanged(const SceneNode& moved) {
    ++_hierarchyVersion;
    ++_structureVersion;
    // A subtree with no part of the UI in it cannot change the UI's lists, nor one with no
    // listed component the order of the hook lists: a large scene that gains, moves or loses
    // such nodes (tiles of a road being drawn) need not walk its whole tree again.
    if (HoldsInterfacePart(moved)) ++_interfaceVersion;
    if (HoldsListedComponent(moved))
        for (bool& sorted : _hookListSorted) sorted = false;
}

// Gives the nodes ascending numbers in walk order, so that Before can compare two nodes without
// climbing the tree. It does nothing while the hierarchy version is unchanged.
void Scene::NumberNodes() {
    if (_numberedAt == _hierarchyVersion) return;
    _numberedAt = _hierarchyVersion;
    uint32_t next = 0;
    _root->Walk(true, [&](const SceneNode& n) {
        const_cast<SceneNode&>(n)._order = next++;
        return true;
    });
}

// Orders components by node number, then by position on the same node. The numbers must be
// current, so callers run NumberNodes first.
bool Scene::Before(const Component* a, const Component* b) {
    if (a->_node != b->_node) return a->_node->_order < b->_node->_order;
    for (auto& c : a->_node->_components) {
        if (c.get() == a) return true;
        if (c.get() == b) return false;
    }
    return false;
}

void Scene::SortIfNeeded(EveryFrameHook which) {
    if (_hookListSorted[which]) return;
    _hookListSorted[which] = true;
    auto& list = _hookLists[which];
    if (list.size() < 2) return;
    NumberNodes();
    std::sort(list.begin(), list.end(), Before);
}

void Scene::Awoken(Component& c) {
    if (c._started || c._pendingStart) return;
    c._pendingStart = true;
    _pendingStarts.push_back(&c);
    _pendingLookedAt = 0;
}

void Scene::Started(Component& c) {
    // Listed at once when its node is (still) active; an inactive one is listed when its node
    // becomes active again.
    if (c.Alive() && c._node->ActiveInHierarchy()) List(c);
}

void Scene::List(Component& c) {
    // Only started components are listed, so Update cannot come before Start.
    if (c._listed || !c._started) return;
    c._listed = true;
    uint8_t mask = c.HookMask();
    static constexpr uint8_t Bits[HookCount] = {HookFixedUpdate, HookUpdate, HookLateUpdate};
    for (int h = 0; h < HookCount; ++h) {
        if (!(mask & Bits[h])) continue;
        auto& list = _hookLists[h];
        // Kept in order when the newcomer comes last (the common case of a new node).
        if (_hookListSorted[h] && !list.empty()) {
            NumberNodes();
            // If the newcomer belongs before the last entry, the list is only marked unsorted; the
            // sort itself waits for SortIfNeeded.
            if (!Before(list.back(), &c)) _hookListSorted[h] = false;
        }
        list.push_back(&c);
    }
}

// Erasing keeps the remaining entries in order, so the sorted flags can stay as they are.
void Scene::Unlist(Component& c) {
    if (!c._listed) return;
    c._listed = false;
    for (auto& list : _hookLists) {
        auto it = std::find(list.begin(), list.end(), &c);
        if (it != list.end()) list.erase(it);
    }
}

// The lists and the start queue hold raw pointers, so this must run before a component is freed.
void Scene::Forget(Component& c) {
    Unlist(c);
    if (c._pendingStart) {
        c._pendingStart = false;
        auto it = std::find(_pendingStarts.begin(), _pendingStarts.end(), &c);
        if (it != _pendingStarts.end()) _pendingStarts.erase(it);
    }
}

// `active` comes in as the parent's effective state and is narrowed by the node's own flag, so one
// inactive node unlists its whole subtree. The component's enabled flag plays no part: a disabled
// component stays listed and RunListedHook passes over it.
void Scene::ReconcileFrom(SceneNode& node, bool active) {
    active = active && node._activeSelf;
    for (auto& c : node._components) {
        bool want = active && c->_started && c->Alive();
        if (want && !c->_listed)
            List(*c);
        else if (!want && c->_listed)
            Unlist(*c);
    }
    for (size_t i = 0; i < node._children.size(); ++i) ReconcileFrom(*node._children[i], active);
}

void Scene::Reconcile(SceneNode& node) {
    SceneNode* parent = node._parent;
    ReconcileFrom(node, !parent || parent->ActiveInHierarchy());
}

void Scene::RunPendingStarts() {
    if (_pendingStarts.empty()) return;
    // Those left waiting wait for their node to become active or for an enable, and every such
    // change moves the structure version: while it stands, none of them can start. (Marks that
    // are hidden before their first frame, such as a shop's map mark and preparation bar until
    // an order names it, keep about a hundred components waiting through a level.)
    if (_pendingLookedAt == _structureVersion) return;
    _pendingLookedAt = _structureVersion;
    // Those on active nodes now, in hierarchy order; the rest wait for their nodes.
    // Only components with a start or an every-frame hook of their own need the order: for
    // the others starting does nothing, so a frame that adds many plain nodes (tiles of a
    // road being drawn) does not number the whole tree for them.
    std::vector<Component*> list = std::move(_walk);
    list.clear();
    for (Component* c : _pendingStarts)
        if (c->_node->ActiveInHierarchy() && c->HookMask() != 0) list.push_back(c);
    if (list.size() > 1) {
        NumberNodes();
        std::sort(list.begin(), list.end(), Before);
    }
    for (Component* c : _pendingStarts)
        if (c->_node->ActiveInHierarchy() && c->HookMask() == 0) list.push_back(c);
    for (Component* c : list) {
        if (c->_started || !c->_awoken || !c->IsActiveAndEnabled()) continue;
        c->_started = true;
        RunHook(*c, "Start", [c] { c->Start(); });
        Started(*c);
    }
    std::erase_if(_pendingStarts, [](Component* c) {
        if (!c->_started) return false;
        c->_pendingStart = false;
        return true;
    });
    _walk = std::move(list);
}

void Scene::RunListedHook(EveryFrameHook which, const char* name, void (Component::*hook)()) {
    if (_hookLists[which].empty()) return;
    SortIfNeeded(which);
    // The walk goes over a copy: hooks may list, unlist, activate or deactivate. While nothing
    // changed the scene's structure, every listed component is alive and active.
    std::vector<Component*> list = std::move(_walk);
    list.assign(_hookLists[which].begin(), _hookLists[which].end());
    // Changes to activity, enabling or attachment raise this counter, so the fuller check below is
    // only paid for once a hook has changed something.
    uint64_t version = _structureVersion;
    for (Component* c : list) {
        // Read for every component, since disabled ones remain in the list.
        if (!c->_enabled) continue;
        if (version != _structureVersion && !(c->_started && c->IsActiveAndEnabled())) continue;
        RunHook(*c, name, [c, hook] { (c->*hook)(); });
    }
    _walk = std::move(list);
}

void Scene::RunFixedUpdate() {
    // Pending starts come first, so a component starting now also gets this pass's hook.
    RunPendingStarts();
    RunListedHook(FixedUpdateHook, "FixedUpdate", &Component::FixedUpdate);
}

void Scene::RunUpdate() {
    RunPendingStarts();
    RunListedHook(UpdateHook, "Update", &Component::Update);
}

void Scene::RunLateUpdate() {
    // No starts are run here: a component awoken during Update is not listed yet and gets its
    // first LateUpdate only after a later pass has run its Start.
    RunListedHook(LateUpdateHook, "LateUpdate", &Component::LateUpdate);
}

namespace {
void AppendComponents(const SceneNode& n, bool ownFlagsOn, std::vector<Ref<Component>>& list) {
    if (!n.Alive()) return;
    for (auto& c : n.Components()) list.emplace_back(c.get());
    // Only the children's flags are tested, not that of the node passed in. DisableSubtree depends
    // on this, as its node may just have been switched off.
    for (auto& ch : n.Children())
        if (!ownFlagsOn || ch->ActiveSelf()) AppendComponents(*ch, ownFlagsOn, list);
}
}  // namespace

// Handles to the components of `node` and its descendants, the node first, depth first;
// with `ownFlagsOn`, children whose own active flag is off are left out with their
// subtrees. Hooks run over such a snapshot may change the tree under it, and may take
// snapshots of their own: each depth of nesting keeps its buffer.
Scene::Snapshot::Snapshot(Scene& scene, const SceneNode& node, bool ownFlagsOn) : _scene(scene) {
    if (scene._snapshotDepth == scene._snapshots.size()) scene._snapshots.emplace_back();
    // The depth picks the buffer, so a snapshot taken inside a hook does not overwrite the one
    // being walked. The address is kept in _list, so adding a buffer must not move the existing
    // ones.
    auto& list = scene._snapshots[scene._snapshotDepth++];
    list.clear();
    AppendComponents(node, ownFlagsOn, list);
    _list = &list;
}

Scene::Snapshot::~Snapshot() {
    // Dropping the handles keeps the buffer's room for the next snapshot at this depth. Snapshots
    // must end in the reverse order of their creation.
    _list->clear();
    --_scene._snapshotDepth;
}

void Scene::EnableSubtree(SceneNode& node) {
    if (!node.ActiveInHierarchy()) return;
    // Snapshot first: hooks may add, move or deactivate nodes.
    Snapshot snapshot(*this, node, true);
    for (auto& ref : snapshot.List()) {
        Component* c = ref.Get();
        // An earlier hook may have destroyed this component or deactivated its node.
        if (!c || !c->_node->ActiveInHierarchy()) continue;
        if (!c->_awoken) {
            // Set before the hook, so that if Awake leads back here the component is not awoken
            // twice.
            c->_awoken = true;
            Awoken(*c);
            RunHook(*c, "Awake", [c] { c->Awake(); });
        }
        // The handle is tested again because Awake may have destroyed the component, disabled it
        // or switched its node off.
        if (ref && c->_enabled && !c->_enabledHookRan && c->_node->ActiveInHierarchy()) {
            c->_enabledHookRan = true;
            RunHook(*c, "OnEnable", [c] { c->OnEnable(); });
        }
    }
}

void Scene::DisableSubtree(SceneNode& node) {
    // Everything under `node` whose own flags are on was active before.
    Snapshot snapshot(*this, node, true);
    for (auto& ref : snapshot.List()) {
        Component* c = ref.Get();
        if (!c) continue;
        c->StopAllRoutines();
        // OnDisable only answers an OnEnable that ran. Clearing the flag lets the next activation
        // run OnEnable again.
        if (c->_enabledHookRan) {
            c->_enabledHookRan = false;
            RunHook(*c, "OnDisable", [c] { c->OnDisable(); });
        }
    }
}

void Scene::DestroyHooks(SceneNode& node) {
    // Passes false to take in inactive children too: a component awoken earlier is owed OnDestroy
    // even if its node is off now, while one that was not awoken gets none.
    Snapshot snapshot(*this, node, false);
    for (auto& ref : snapshot.List()) {
        Component* c = ref.Get();
        if (!c || !c->_awoken || c->_destroyHookRan) continue;
        c->_destroyHookRan = true;
        RunHook(*c, "OnDestroy", [c] { c->OnDestroy(); });
    }
}

// Only marks; the memory stays until the owner lets go of the tree. Descendants are marked too, so
// handles to them read empty at once.
void Scene::MarkTreeDestroyed(SceneNode& node) {
    for (auto& c : node._components) {
        Forget(*c);
        c->MarkDestroyed();
    }
    for (auto& ch : node._children) MarkTreeDestroyed(*ch);
    node._transform.MarkDestroyed();
    node.MarkDestroyed();
}

void Scene::FlushDestroyed() {
    while (!_destroyQueue.empty() || !_componentDestroyQueue.empty()) {
        // Taken out of the queue (hooks may queue more), and given back with its room when
        // nothing was, so that destroying nodes frame after frame does not allocate.
        std::vector<Ref<Component>> components;
        components.swap(_componentDestroyQueue);
        for (auto& ref : components) {
            Component* c = ref.Get();
            if (!c) continue;
            c->StopAllRoutines();
            if (c->_enabledHookRan) {
                c->_enabledHookRan = false;
                RunHook(*c, "OnDisable", [c] { c->OnDisable(); });
            }
            if (c->_awoken && !c->_destroyHookRan) {
                c->_destroyHookRan = true;
                RunHook(*c, "OnDestroy", [c] { c->OnDestroy(); });
            }
            if (!ref) continue;
            SceneNode& n = *c->_node;
            Forget(*c);
            ++_structureVersion;
            if (c->IsInterfacePart()) ++_interfaceVersion;
            c->MarkDestroyed();
            auto it = std::find_if(n._components.begin(), n._components.end(),
                                   [&](auto& p) { return p.get() == c; });
            if (it != n._components.end()) n._components.erase(it);
        }

        components.clear();
        if (_componentDestroyQueue.empty()) _componentDestroyQueue.swap(components);

        std::vector<Ref<SceneNode>> nodes;
        nodes.swap(_destroyQueue);
        for (auto& ref : nodes) {
            SceneNode* n = ref.Get();
            if (!n) continue;
            if (n->ActiveInHierarchy()) DisableSubtree(*n);
            DestroyHooks(*n);
            if (!ref) continue;
            for (auto& f : onNodeFreed) f(*n);
            ++_structureVersion;
            if (HoldsInterfacePart(*n)) ++_interfaceVersion;
            MarkTreeDestroyed(*n);
            SceneNode* parent = n->_parent;
            if (!parent) continue;
            // Searched from the back: the nodes destroyed most are the ones made last.
            auto& siblings = parent->_children;
            auto it = std::find_if(siblings.rbegin(), siblings.rend(),
                                   [&](auto& p) { return p.get() == n; });
            if (it != siblings.rend()) {
                std::unique_ptr<SceneNode> doomed = std::move(*it);
                siblings.erase(std::next(it).base());
            }
        }
        nodes.clear();
        if (_destroyQueue.empty()) _destroyQueue.swap(nodes);
    }
}

namespace {
// Whether the node or anything below it (active or not) is part of the UI.
bool HoldsInterfacePart(const SceneNode& node) {
    for (auto& c : node.Components())
        if (c->IsInterfacePart()) return true;
    for (auto& child : node.Children())
        if (HoldsInterfacePart(*child)) return true;
    return false;
}
}  // namespace

// `wasActive` is the effective state before the change. Switching a node's own flag under an
// inactive parent leaves that state the same, so nothing runs.
void Scene::NodeActivityChanged(SceneNode& node, bool wasActive) {
    bool isActive = node.ActiveInHierarchy();
    if (wasActive == isActive) return;
    // Raised before the hooks, so a hook walk already under way checks its remaining components
    // again.
    ++_structureVersion;
    if (HoldsInterfacePart(node)) ++_interfaceVersion;
    if (isActive)
        EnableSubtree(node);
    else
        DisableSubtree(node);
    // After the hooks, which may have changed activity again under this node.
    Reconcile(node);
}

// Takes one new component through the steps EnableSubtree uses. On an inactive node it stays
// unawoken until the node becomes active.
void Scene::ComponentAttached(Component& c) {
    ++_structureVersion;
    if (c.IsInterfacePart()) ++_interfaceVersion;
    if (!c._node->ActiveInHierarchy()) return;
    Ref<Component> ref(&c);
    c._awoken = true;
    Awoken(c);
    RunHook(c, "Awake", [&c] { c.Awake(); });
    if (ref && c._enabled && !c._enabledHookRan && c._node->ActiveInHierarchy()) {
        c._enabledHookRan = true;
        RunHook(c, "OnEnable", [&c] { c.OnEnable(); });
    }
}

void Scene::ComponentEnabledChanged(Component& c) {
    ++_structureVersion;
    if (c.IsInterfacePart()) ++_interfaceVersion;
    if (!c._awoken || !c._node->ActiveInHierarchy()) return;
    // _enabledHookRan records which hook ran last, so the two alternate: enabling a component
    // whose OnEnable has already run calls nothing. The hook lists are left alone.
    if (c._enabled && !c._enabledHookRan) {
        c._enabledHookRan = true;
        RunHook(c, "OnEnable", [&c] { c.OnEnable(); });
    } else if (!c._enabled && c._enabledHookRan) {
        c._enabledHookRan = false;
        RunHook(c, "OnDisable", [&c] { c.OnDisable(); });
    }
}

void Scene::AddTemplate(std::shared_ptr<NodeTemplate> t) {
    // The key is copied out first because the next line moves t away. A template with the same
    // name is replaced, and holders of the old one keep it alive through their shared_ptr.
    std::string key = t->Name();
    _templates[key] = std::move(t);
}

std::shared_ptr<const NodeTemplate> Scene::FindTemplate(std::string_view name) const {
    auto it = _templates.find(name);
    return it == _templates.end() ? nullptr : it->second;
}

static Scene& CurrentOrThrow() {
    Scene* s = Scene::Current();
    if (!s) throw MissingReferenceError("no scene is loaded");
    return *s;
}

SceneNode* Instantiate(const SceneNode& original, Transform* parent) {
    return CurrentOrThrow().Instantiate(original, parent);
}
SceneNode* Instantiate(const NodeTemplate& original, Transform* parent) {
    return CurrentOrThrow().Instantiate(original, parent);
}
void Destroy(SceneNode* node) {
    // A node that belongs to no scene is ignored, as is null.
    if (node && node->GetScene()) node->GetScene()->Destroy(node);
}
void Destroy(Component* component) {
    if (component && component->Node().GetScene()) component->Node().GetScene()->Destroy(component);
}
