/*
 * Keeps a node's local position, rotation and scale, and derives world values on demand by
 * climbing through Parent(), so there is no cached world pose to go stale. World setters convert
 * into the parent's space and end in the local setters, whose Touch() raises the version and
 * queues physics-watched transforms on one list shared by all scenes. A reader takes Moved() and
 * then calls ClearMoved(), which lets a transform be queued again. The hierarchy calls move node
 * ownership between child vectors and then tell the scene.
 */
#include "engine/scene/transform.h"

#include <algorithm>

#include "engine/scene/scene.h"
#include "engine/scene/scene_node.h"

namespace {
std::vector<Transform*>& MovedList() {
    static std::vector<Transform*> moved;
    return moved;
}
}  // namespace

// The list holds raw pointers, so a queued transform must take itself off before it dies.
Transform::~Transform() {
    if (_onMovedList) {
        auto& moved = MovedList();
        moved.erase(std::remove(moved.begin(), moved.end(), this), moved.end());
    }
}

// Listed at most once between clears, and only while something physics watches sits at or below
// this node.
void Transform::Touch() {
    ++_version;
    if (_physicsBelow > 0 && !_onMovedList) {
        _onMovedList = true;
        MovedList().push_back(this);
    }
}

// Counts on this node and its ancestors up to the topmost, so Touch() on a distant ancestor still
// knows that physics is affected.
void Transform::AddPhysicsWatch(int delta) {
    for (SceneNode* n = _node; n; n = n->_parent) n->_transform._physicsBelow += delta;
}

const std::vector<Transform*>& Transform::Moved() {
    return MovedList();
}

void Transform::ClearMoved() {
    // Flags must drop along with the list; one left set would keep Touch() from queuing that
    // transform again.
    for (Transform* t : MovedList()) t->_onMovedList = false;
    MovedList().clear();
}

// Sums versions up the chain, so moving an ancestor changes the result here without visiting its
// descendants.
unsigned Transform::PoseVersion() const {
    unsigned v = 0;
    for (const SceneNode* n = _node; n; n = n->_parent) v += n->_transform._version;
    return v;
}

void Transform::SetLocalPosition(Vec3 p) {
    _localPosition = p;
    Touch();
}
void Transform::SetLocalRotation(Quat q) {
    _localRotation = q.Normalized();
    Touch();
}
void Transform::SetLocalScale(Vec3 s) {
    _localScale = s;
    Touch();
}

// Null directly under a scene's hidden root, but a topmost node without a scene, as in a template,
// does count as a parent.
Transform* Transform::Parent() const {
    SceneNode* p = _node->_parent;
    // The scene's hidden root is nobody's parent as far as game code is concerned.
    if (!p || !p->_parent) return (p && !p->_scene) ? &p->_transform : nullptr;
    return &p->_transform;
}

Vec3 Transform::Position() const {
    Transform* p = Parent();
    return p ? p->TransformPoint(_localPosition) : _localPosition;
}

Quat Transform::Rotation() const {
    Transform* p = Parent();
    return p ? (p->Rotation() * _localRotation).Normalized() : _localRotation;
}

// Multiplies per axis and ignores rotation, so skew from a rotated, unevenly scaled parent is not
// represented.
Vec3 Transform::LossyScale() const {
    Transform* p = Parent();
    return p ? Vec3::Scale(p->LossyScale(), _localScale) : _localScale;
}

// Scale, then rotation, then offset, then the same in the parent: unrotated at x = 1 with scale 2,
// local x = 3 gives 7.
Vec3 Transform::TransformPoint(Vec3 local) const {
    Vec3 p = _localPosition + _localRotation * Vec3::Scale(_localScale, local);
    Transform* parent = Parent();
    return parent ? parent->TransformPoint(p) : p;
}

// An axis with zero scale yields 0 instead of infinity or NaN.
static Vec3 SafeDiv(Vec3 a, Vec3 s) {
    auto d = [](float x, float y) { return y == 0 ? 0.0f : x / y; };
    return {d(a.x, s.x), d(a.y, s.y), d(a.z, s.z)};
}

// Undoes the outermost ancestor first, then offset, rotation and scale here: x = 7 gives (7 - 1) /
// 2 = 3.
Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    Transform* parent = Parent();
    Vec3 inParent = parent ? parent->InverseTransformPoint(world) : world;
    return SafeDiv(_localRotation.Inverse() * (inParent - _localPosition), _localScale);
}

void Transform::SetPosition(Vec3 p) {
    Transform* parent = Parent();
    SetLocalPosition(parent ? parent->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(Quat q) {
    Transform* parent = Parent();
    SetLocalRotation(parent ? parent->Rotation().Inverse() * q : q);
}

void Transform::Translate(Vec3 delta, Space space) {
    // Only rotation is applied, so a Self move follows the node's own axes but keeps its length in
    // world units.
    if (space == Space::Self) delta = Rotation() * delta;
    SetPosition(Position() + delta);
}

void Transform::Rotate(Vec3 euler, Space space) {
    Quat r = Quat::Euler(euler);
    if (space == Space::Self)
        SetLocalRotation(_localRotation * r);
    else
        SetRotation(r * Rotation());
}

void Transform::LookAt(Vec3 worldPoint, Vec3 up) {
    Vec3 d = worldPoint - Position();
    // A target closer than about 1e-6 gives no usable direction, so the rotation stays.
    if (d.SqrLength() < 1e-12f) return;
    SetRotation(Quat::LookRotation(d, up));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    SceneNode& self = *_node;
    SceneNode* oldParent = self._parent;
    SceneNode* newParent = parent ? parent->_node : nullptr;
    // A null parent means the scene's root; without a scene there is nowhere to go and the call
    // does nothing.
    if (!newParent) {
        if (self._scene) newParent = &self._scene->Root();
    }
    if (newParent == oldParent || !newParent) return;
    for (SceneNode* n = newParent; n; n = n->_parent)
        if (n == &self) return;  // cannot move a node under its own descendant

    // World pose and activity depend on the ancestors, so they are read before the node is
    // relinked.
    Vec3 worldPos = Position();
    Quat worldRot = Rotation();
    Vec3 worldScale = LossyScale();
    bool wasActive = self.ActiveInHierarchy();

    // What physics watches below this node now hangs under the new parent.
    int watched = _physicsBelow;
    if (watched && oldParent) oldParent->_transform.AddPhysicsWatch(-watched);
    std::unique_ptr<SceneNode> owned;
    if (oldParent) {
        // Searched from the back: the nodes that move most are the ones made last.
        auto& siblings = oldParent->_children;
        auto it = std::find_if(siblings.rbegin(), siblings.rend(),
                               [&](auto& c) { return c.get() == &self; });
        owned = std::move(*it);
        // A reverse iterator's base() lies one element past it, hence the step by next() to erase
        // the element found.
        siblings.erase(std::next(it).base());
    }
    newParent->_children.push_back(std::move(owned));
    self._parent = newParent;
    if (watched) newParent->_transform.AddPhysicsWatch(watched);
    if (newParent->_scene != self._scene) self.SetSceneRecursive(newParent->_scene);

    // Runs after relinking because the setters convert through the new parent. Otherwise the local
    // values stay and the world pose may change.
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        Vec3 ps = parent ? parent->LossyScale() : Vec3::One();
        // World scale 6 under a parent of scale 2 becomes local 3; the Touch() below covers this
        // direct write.
        _localScale = SafeDiv(worldScale, ps);
    }
    Touch();
    if (self._scene) {
        self._scene->HierarchyChanged(self);
        self._scene->NodeActivityChanged(self, wasActive);
    }
}

int Transform::ChildCount() const {
    return int(_node->_children.size());
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= ChildCount()) return nullptr;
    return &_node->_children[size_t(index)]->_transform;
}

int Transform::SiblingIndex() const {
    SceneNode* p = _node->_parent;
    if (!p) return 0;
    for (size_t i = 0; i < p->_children.size(); ++i)
        if (p->_children[i].get() == _node) return int(i);
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    SceneNode* p = _node->_parent;
    if (!p) return;
    auto& v = p->_children;
    int cur = SiblingIndex();
    auto owned = std::move(v[size_t(cur)]);
    v.erase(v.begin() + cur);
    // Clamped after removal, so the index is the final place: with 4 children, 9 becomes 3, the
    // last.
    index = std::clamp(index, 0, int(v.size()));
    v.insert(v.begin() + index, std::move(owned));
    if (_node->_scene && index != cur) _node->_scene->HierarchyChanged(*_node);
}

void Transform::SetAsLastSibling() {
    SetSiblingIndex(1 << 30);
}
void Transform::SetAsFirstSibling() {
    SetSiblingIndex(0);
}

// Follows names separated by '/', taking the first living match at each level, inactive ones
// included, without backtracking to a later namesake. An empty segment, as from a leading slash,
// matches only a child with an empty name.
Transform* Transform::Find(std::string_view path) const {
    const SceneNode* cur = _node;
    size_t pos = 0;
    if (path.empty()) return nullptr;
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(pos, end - pos);
        const SceneNode* next = nullptr;
        for (auto& c : cur->_children)
            if (c->name == part && c->Alive()) {
                next = c.get();
                break;
            }
        if (!next) return nullptr;
        cur = next;
        pos = end + 1;
        if (end == path.size()) break;
    }
    return const_cast<Transform*>(&cur->_transform);
}
