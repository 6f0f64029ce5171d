// Base of everything that lives on a scene node, with the engine's hooks.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/field.h"
#include "engine/scene/object.h"
#include "engine/time/routine.h"

class SceneNode;
class Transform;
class Collider;

class Component : public Object {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    ~Component() override;

    // Registered type name ("Logic::Buyer"); set by TARVO_COMPONENT.
    virtual const char* TypeName() const = 0;
    // Lists the fields a scene may set and Instantiate copies.
    virtual void Reflect(FieldVisitor&) {}
    // Problems with the files the loaded fields name (a model that does not load), as
    // (field, what) pairs; the scene loader refuses a scene or template that has any.
    virtual void CheckAssets(std::vector<std::pair<std::string, std::string>>&) const {}

    // Hooks, in the order the engine may call them.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}

    SceneNode& Node() const { return *_node; }
    Transform& GetTransform() const;
    const std::string& Name() const;

    // A disabled component gets no hooks but stays on its node.
    bool Enabled() const { return _enabled; }
    void SetEnabled(bool on);
    // Enabled and on a node that is active in the hierarchy.
    bool IsActiveAndEnabled() const;

    // Waiting routines hosted by this component. The routine runs its first
    // step at once; it stops with its handle, or when the node is deactivated or
    // destroyed.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines();

    template <class T>
    T* GetComponent() const;

private:
    friend class SceneNode;
    friend class Scene;
    friend class RoutineScheduler;
    friend class NodeCopier;

    SceneNode* _node = nullptr;
    bool _enabled = true;
    bool _awoken = false;
    bool _started = false;
    bool _enabledHookRan = false;  // OnEnable ran and OnDisable not yet
    bool _destroyHookRan = false;
    std::vector<std::shared_ptr<RoutineState>> _routines;
};

// Declares the registered type name inside a component class.
#define TARVO_COMPONENT(Name)                           \
public:                                                 \
    static constexpr const char* StaticTypeName = Name; \
    const char* TypeName() const override {             \
        return StaticTypeName;                          \
    }                                                   \
                                                        \
private:
