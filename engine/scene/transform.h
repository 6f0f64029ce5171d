// Position, rotation and scale of a node, relative to its parent.
#pragma once

#include <string_view>
#include <vector>

#include "engine/math/vec.h"
#include "engine/scene/object.h"

class SceneNode;

enum class Space { World, Self };

class Transform : public Object {
public:
    explicit Transform(SceneNode& node) : _node(&node) {}
    Transform(const Transform&) = delete;
    ~Transform() override;

    SceneNode& Node() const { return *_node; }

    Vec3 LocalPosition() const { return _localPosition; }
    Quat LocalRotation() const { return _localRotation; }
    Vec3 LocalScale() const { return _localScale; }
    void SetLocalPosition(Vec3 p);
    void SetLocalRotation(Quat q);
    // For a caller that keeps `q` of unit length itself (a steady spin, renormalised now and
    // then): stored as given, without normalising it again.
    void SetLocalRotationUnit(Quat q) {
        _localRotation = q;
        Touch();
    }
    void SetLocalScale(Vec3 s);
    Vec3 LocalEulerAngles() const { return _localRotation.EulerAngles(); }
    void SetLocalEulerAngles(Vec3 e) { SetLocalRotation(Quat::Euler(e)); }

    Vec3 Position() const;
    Quat Rotation() const;
    Vec3 LossyScale() const;
    void SetPosition(Vec3 p);
    void SetRotation(Quat q);
    Vec3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(Vec3 e) { SetRotation(Quat::Euler(e)); }

    Vec3 Forward() const { return Rotation() * Vec3{0, 0, 1}; }
    Vec3 Right() const { return Rotation() * Vec3{1, 0, 0}; }
    Vec3 Up() const { return Rotation() * Vec3{0, 1, 0}; }

    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 TransformDirection(Vec3 local) const { return Rotation() * local; }
    Vec3 InverseTransformDirection(Vec3 world) const { return Rotation().Inverse() * world; }

    void Translate(Vec3 delta, Space space = Space::Self);
    void Rotate(Vec3 eulerDegrees, Space space = Space::Self);
    void LookAt(Vec3 worldPoint, Vec3 up = Vec3::Up());

    Transform* Parent() const;
    // Moves this node under `parent` (nullptr: the scene root). With
    // `worldPositionStays` the world pose is kept, else the local one.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int ChildCount() const;
    Transform* GetChild(int index) const;
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    // Child by "/"-separated path of exact names; inactive children count.
    Transform* Find(std::string_view path) const;

    // Bumped whenever this node's or an ancestor's pose changes; lets physics
    // and UI notice moved nodes cheaply.
    unsigned PoseVersion() const;

    // Physics watches the nodes its colliders and bodies hang on: `delta` is added to the
    // count of watched entries at and below this node and each of its ancestors. A watched
    // node that moves is put on the moved list (once until the list is taken), so that the
    // physics world refreshes only what moved.
    void AddPhysicsWatch(int delta);
    bool PhysicsWatched() const { return _physicsBelow > 0; }
    // Nodes moved since the list was last taken; the physics world clears it once it has refreshed
    // them.
    static const std::vector<Transform*>& Moved();
    static void ClearMoved();

private:
    friend class SceneNode;
    friend class NodeCopier;
    SceneNode* _node;
    Vec3 _localPosition{};
    Quat _localRotation{};
    Vec3 _localScale{1, 1, 1};
    unsigned _version = 0;
    int _physicsBelow = 0;
    bool _onMovedList = false;
    void Touch();
};
