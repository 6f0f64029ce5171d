// A clickable control: click listeners added in code, and click bindings set in scene data
// that name a target node, a component type on it and a registered operation of that type.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/scene_node.h"
#include "engine/ui/event_system.h"

// One scene-data click target: {"target": "/Canvas/Root", "component": "TarvoUIController",
// "operation": "OnClickStartGame"}.
struct ButtonBinding {
    Ref<SceneNode> target;
    std::string component;  // registered component type name
    std::string operation;  // operation registered for that type
    void Reflect(FieldVisitor& v) {
        v.Field("target", target);
        v.Field("component", component);
        v.Field("operation", operation);
    }
};

class ButtonClickedEvent {
public:
    using Listener = std::function<void()>;

    std::vector<ButtonBinding> bindings;  // from scene data; run before the code listeners

    // Returns an id for RemoveListener. Each call adds one more listener.
    int AddListener(Listener listener);
    void RemoveListener(int id);
    // Removes the code listeners; the scene bindings stay.
    void RemoveAllListeners();
    size_t ListenerCount() const { return _listeners.size(); }

    // Runs the bindings, then the listeners in the order they were added. A binding that
    // cannot be resolved, or a call that throws, is logged naming `owner` and the rest still
    // run.
    void Invoke(const Component& owner);

private:
    std::vector<std::pair<int, Listener>> _listeners;
    int _nextId = 1;
};

class Button : public Component, public IPointerClickHandler {
    TARVO_COMPONENT("Button")
public:
    bool interactable = true;
    ButtonClickedEvent onClick;

    void Reflect(FieldVisitor& v) override {
        v.Field("interactable", interactable);
        v.Field("onClick", onClick.bindings);
    }

    // Interactable, and no canvas group above forbids interaction.
    bool IsInteractable() const;
    // Clicks when active, enabled and interactable.
    void OnPointerClick(PointerEventData& data) override;
    // The same, from code (scripted input, keyboard shortcuts).
    void Press();
};
