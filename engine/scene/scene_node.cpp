/*
 * Keeps the node tree: each node owns its children and components and points back to its parent
 * and scene. Adding a child to a node in a scene goes through the Scene, while a node outside one
 * links the child itself. Activity in the hierarchy is worked out by climbing the parents on each
 * call.
 */
#include "engine/scene/scene_node.h"

#include "engine/scene/scene.h"

SceneNode::SceneNode(std::string n) : name(std::move(n)) {}

SceneNode::~SceneNode() {
    // Children and components go first so their handles read empty before ours.
    _children.clear();
    _components.clear();
}

bool SceneNode::ActiveInHierarchy() const {
    for (const SceneNode* n = this; n; n = n->_parent)
        if (!n->_activeSelf) return false;
    return true;
}

void SceneNode::SetActive(bool active) {
    if (_activeSelf == active) return;
    // Read before the flag flips, since the scene is handed the earlier state.
    bool was = ActiveInHierarchy();
    _activeSelf = active;
    if (_scene) _scene->NodeActivityChanged(*this, was);
}

// The scene root yields an empty string, so its child Canvas gives "/Canvas" and Panel below that
// "/Canvas/Panel"; the top of a tree outside a scene contributes its own name.
std::string SceneNode::Path() const {
    if (!_parent) return _scene ? "" : "/" + name;
    std::string parentPath = _parent->Path();
    if (_parent->_scene && !_parent->_parent) return "/" + name;
    return parentPath + "/" + name;
}

void SceneNode::AttachComponent(std::unique_ptr<Component> c) {
    c->_node = this;
    Component& ref = *c;
    _components.push_back(std::move(c));
    if (_scene) _scene->ComponentAttached(ref);
}

void SceneNode::VisitTree(bool includeInactive,
                          const std::function<bool(const SceneNode&)>& visit) const {
    Walk(includeInactive, visit);
}

SceneNode* SceneNode::CreateChild(const std::string& childName) {
    if (_scene) return _scene->CreateNode(childName, &_transform);
    auto child = std::make_unique<SceneNode>(childName);
    child->_parent = this;
    SceneNode* raw = child.get();
    _children.push_back(std::move(child));
    return raw;
}

SceneNode* SceneNode::AdoptChild(std::unique_ptr<SceneNode> child) {
    if (_scene) return _scene->Adopt(std::move(child), &_transform);
    child->_parent = this;
    SceneNode* raw = child.get();
    _children.push_back(std::move(child));
    return raw;
}

void SceneNode::SetSceneRecursive(Scene* scene) {
    _scene = scene;
    for (auto& c : _children) c->SetSceneRecursive(scene);
}
