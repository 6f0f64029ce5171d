// Base of everything that lives on a scene node, with the engine's hooks.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/scene/field.h"
#include "engine/scene/object.h"
#include "engine/time/routine.h"

class SceneNode;
class Transform;
class Collider;

// The every-frame hooks a component type overrides; the scene lists a component for a hook
// only when its type has one.
enum ComponentHookBits : uint8_t {
    HookFixedUpdate = 1,
    HookUpdate = 2,
    HookLateUpdate = 4,
    AllEveryFrameHooks = 7,
    HookStart = 8,  // the type has a start hook of its own
};

class Component : public Object {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    ~Component() override;

    // Registered type name ("Logic::Buyer"); set by TARVO_COMPONENT.
    virtual const char* TypeName() const = 0;
    // A small number for the component's own type, the same for every instance of it; set by
    // TARVO_COMPONENT. Type tests by lookup use it instead of casts or name compares.
    virtual int TypeIndex() const = 0;
    // Which every-frame hooks and whether the start hook the type overrides
    // (ComponentHookBits); set by TARVO_COMPONENT.
    virtual uint8_t HookMask() const { return AllEveryFrameHooks | HookStart; }
    // Whether the UI's draw and hit lists are made of this kind of component (rectangles,
    // canvases, canvas groups, graphics): turning a node on or off changes those lists only
    // when its subtree holds one.
    virtual bool IsInterfacePart() const { return false; }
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
    // Room for `count` routines at once, for a host that starts them in the middle of a game.
    void ReserveRoutines(size_t count) { _routines.reserve(count); }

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
    // The scene's bookkeeping: listed for the every-frame hooks of its type, waiting to start.
    bool _listed = false;
    bool _pendingStart = false;
    std::vector<std::shared_ptr<RoutineState>> _routines;
};

// Hands out the numbers behind Component::TypeIndex, one per component type, from 0.
int NextComponentTypeIndex();

// The every-frame hooks that component type T overrides: a hook T (or a base between T and
// Component) redeclares names a member of that class rather than of Component.
template <class T>
constexpr uint8_t HookMaskOf() {
    uint8_t mask = 0;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>)
        mask |= HookFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) mask |= HookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>)
        mask |= HookLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::Start), void (Component::*)()>) mask |= HookStart;
    return mask;
}

// Component types whose answers ComponentIs keeps (far more than the program registers).
constexpr size_t MaxRememberedComponentTypes = 512;

// Whether `c` is a T (or derives from it), remembered per component type so that only the
// first test of each type casts.
template <class T>
bool ComponentIs(const Component& c) {
    static_assert(std::is_base_of_v<Component, T>);
    if constexpr (std::is_same_v<T, Component>) {
        return true;
    } else {
        // By type index: -1 unknown, 0 no, 1 yes. A fixed table, so that the first test of a
        // type in the middle of a frame does not allocate; types past it are cast every time.
        static std::array<int8_t, MaxRememberedComponentTypes> known = [] {
            std::array<int8_t, MaxRememberedComponentTypes> a;
            a.fill(-1);
            return a;
        }();
        size_t index = static_cast<size_t>(c.TypeIndex());
        if (index >= known.size()) return dynamic_cast<const T*>(&c) != nullptr;
        if (known[index] < 0) known[index] = dynamic_cast<const T*>(&c) != nullptr;
        return known[index] != 0;
    }
}

// Declares the registered type name inside a component class.
#define TARVO_COMPONENT(Name)                                                            \
public:                                                                                  \
    static constexpr const char* StaticTypeName = Name;                                  \
    const char* TypeName() const override {                                              \
        return StaticTypeName;                                                           \
    }                                                                                    \
    static int StaticTypeIndex() {                                                       \
        static const int index = NextComponentTypeIndex();                               \
        return index;                                                                    \
    }                                                                                    \
    int TypeIndex() const override {                                                     \
        return StaticTypeIndex();                                                        \
    }                                                                                    \
    uint8_t HookMask() const override {                                                  \
        return HookMaskOf<std::remove_cv_t<std::remove_reference_t<decltype(*this)>>>(); \
    }                                                                                    \
                                                                                         \
private:
