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

void RunHook(Component& component, const char* hook, const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        ReportError(std::string(component.TypeName()) + "." + hook, component.Node().Path(), e);
    } catch (...) {
        Log::Error(std::string(component.TypeName()) + "." + hook + " on '" +
                   component.Node().Path() + "' threw a non-standard exception");
    }
}

Scene::Scene(std::string name) : _name(std::move(name)), _root(std::make_unique<SceneNode>("")) {
    _root->_scene = this;
}

Scene::~Scene() {
    try {
        DisableSubtree(*_root);
        DestroyHooks(*_root);
    } catch (...) {
    }
    for (auto& f : onNodeFreed) f(*_root);
    MarkTreeDestroyed(*_root);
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
    if (raw->ActiveInHierarchy()) EnableSubtree(*raw);
    return raw;
}

SceneNode* Scene::Find(std::string_view name) {
    SceneNode* found = nullptr;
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
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (path.empty()) return nullptr;
    Transform* t = _root->GetTransform().Find(path);
    return t ? &t->Node() : nullptr;
}

void Scene::Destroy(SceneNode* node) {
    if (!node || !node->Alive() || node == _root.get() || node->_destroyQueued) return;
    node->_destroyQueued = true;
    _destroyQueue.emplace_back(node);
}

void Scene::Destroy(Component* component) {
    if (!component || !component->Alive()) return;
    _componentDestroyQueue.emplace_back(component);
}

void Scene::CollectActive(std::vector<Component*>& out) {
    out.clear();
    _root->VisitTree(false, [&](const SceneNode& n) {
        for (auto& c : n._components) out.push_back(c.get());
        return true;
    });
}

void Scene::RunPendingStarts() {
    // The buffer is taken for the walk, so a nested walk gets a fresh one.
    std::vector<Component*> list = std::move(_scratch);
    CollectActive(list);
    for (Component* c : list) {
        if (c->_started || !c->_awoken || !c->IsActiveAndEnabled()) continue;
        c->_started = true;
        RunHook(*c, "Start", [c] { c->Start(); });
    }
    _scratch = std::move(list);
}

void Scene::RunStartedHook(const char* name, void (Component::*hook)()) {
    std::vector<Component*> list = std::move(_scratch);
    CollectActive(list);
    for (Component* c : list)
        if (c->_started && c->IsActiveAndEnabled()) RunHook(*c, name, [&] { (c->*hook)(); });
    _scratch = std::move(list);
}

void Scene::RunFixedUpdate() {
    RunPendingStarts();
    RunStartedHook("FixedUpdate", &Component::FixedUpdate);
}

void Scene::RunUpdate() {
    RunPendingStarts();
    RunStartedHook("Update", &Component::Update);
}

void Scene::RunLateUpdate() {
    RunStartedHook("LateUpdate", &Component::LateUpdate);
}

namespace {
// Handles to the components of `node` and its descendants, the node first, depth first;
// with `ownFlagsOn`, children whose own active flag is off are left out with their
// subtrees. Hooks run over such a snapshot may change the tree under it.
std::vector<Ref<Component>> SnapshotComponents(const SceneNode& node, bool ownFlagsOn) {
    std::vector<Ref<Component>> list;
    std::function<void(const SceneNode&)> walk = [&](const SceneNode& n) {
        if (!n.Alive()) return;
        for (auto& c : n.Components()) list.emplace_back(c.get());
        for (auto& ch : n.Children())
            if (!ownFlagsOn || ch->ActiveSelf()) walk(*ch);
    };
    walk(node);
    return list;
}
}  // namespace

void Scene::WakeSubtree(SceneNode& node) {
    EnableSubtree(node);
}

void Scene::EnableSubtree(SceneNode& node) {
    if (!node.ActiveInHierarchy()) return;
    // Snapshot first: hooks may add, move or deactivate nodes.
    for (auto& ref : SnapshotComponents(node, true)) {
        Component* c = ref.Get();
        if (!c || !c->_node->ActiveInHierarchy()) continue;
        if (!c->_awoken) {
            c->_awoken = true;
            RunHook(*c, "Awake", [c] { c->Awake(); });
        }
        if (ref && c->_enabled && !c->_enabledHookRan && c->_node->ActiveInHierarchy()) {
            c->_enabledHookRan = true;
            RunHook(*c, "OnEnable", [c] { c->OnEnable(); });
        }
    }
}

void Scene::DisableSubtree(SceneNode& node) {
    // Everything under `node` whose own flags are on was active before.
    for (auto& ref : SnapshotComponents(node, true)) {
        Component* c = ref.Get();
        if (!c) continue;
        c->StopAllRoutines();
        if (c->_enabledHookRan) {
            c->_enabledHookRan = false;
            RunHook(*c, "OnDisable", [c] { c->OnDisable(); });
        }
    }
}

void Scene::DestroyHooks(SceneNode& node) {
    for (auto& ref : SnapshotComponents(node, false)) {
        Component* c = ref.Get();
        if (!c || !c->_awoken || c->_destroyHookRan) continue;
        c->_destroyHookRan = true;
        RunHook(*c, "OnDestroy", [c] { c->OnDestroy(); });
    }
}

void Scene::MarkTreeDestroyed(SceneNode& node) {
    for (auto& c : node._components) c->MarkDestroyed();
    for (auto& ch : node._children) MarkTreeDestroyed(*ch);
    node._transform.MarkDestroyed();
    node.MarkDestroyed();
}

void Scene::FlushDestroyed() {
    while (!_destroyQueue.empty() || !_componentDestroyQueue.empty()) {
        auto components = std::move(_componentDestroyQueue);
        _componentDestroyQueue.clear();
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
            c->MarkDestroyed();
            auto it = std::find_if(n._components.begin(), n._components.end(),
                                   [&](auto& p) { return p.get() == c; });
            if (it != n._components.end()) n._components.erase(it);
        }

        auto nodes = std::move(_destroyQueue);
        _destroyQueue.clear();
        for (auto& ref : nodes) {
            SceneNode* n = ref.Get();
            if (!n) continue;
            if (n->ActiveInHierarchy()) DisableSubtree(*n);
            DestroyHooks(*n);
            if (!ref) continue;
            for (auto& f : onNodeFreed) f(*n);
            MarkTreeDestroyed(*n);
            SceneNode* parent = n->_parent;
            if (!parent) continue;
            auto& siblings = parent->_children;
            auto it = std::find_if(siblings.begin(), siblings.end(),
                                   [&](auto& p) { return p.get() == n; });
            if (it != siblings.end()) {
                std::unique_ptr<SceneNode> doomed = std::move(*it);
                siblings.erase(it);
            }
        }
    }
}

void Scene::NodeActivityChanged(SceneNode& node, bool wasActive) {
    bool isActive = node.ActiveInHierarchy();
    if (wasActive == isActive) return;
    if (isActive)
        EnableSubtree(node);
    else
        DisableSubtree(node);
}

void Scene::ComponentAttached(Component& c) {
    if (!c._node->ActiveInHierarchy()) return;
    Ref<Component> ref(&c);
    c._awoken = true;
    RunHook(c, "Awake", [&c] { c.Awake(); });
    if (ref && c._enabled && !c._enabledHookRan && c._node->ActiveInHierarchy()) {
        c._enabledHookRan = true;
        RunHook(c, "OnEnable", [&c] { c.OnEnable(); });
    }
}

void Scene::ComponentEnabledChanged(Component& c) {
    if (!c._awoken || !c._node->ActiveInHierarchy()) return;
    if (c._enabled && !c._enabledHookRan) {
        c._enabledHookRan = true;
        RunHook(c, "OnEnable", [&c] { c.OnEnable(); });
    } else if (!c._enabled && c._enabledHookRan) {
        c._enabledHookRan = false;
        RunHook(c, "OnDisable", [&c] { c.OnDisable(); });
    }
}

void Scene::AddTemplate(std::shared_ptr<NodeTemplate> t) {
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
    if (node && node->GetScene()) node->GetScene()->Destroy(node);
}
void Destroy(Component* component) {
    if (component && component->Node().GetScene()) component->Node().GetScene()->Destroy(component);
}
