// Button clicks: scene bindings resolved by registered operation, then code listeners.
#include "engine/ui/button.h"

#include "engine/log/log.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas_group.h"

// Ids count up from 1 and removal does not give them back, so a stale id does not match a later
// listener.
int ButtonClickedEvent::AddListener(Listener listener) {
    int id = _nextId++;
    _listeners.emplace_back(id, std::move(listener));
    return id;
}

void ButtonClickedEvent::RemoveListener(int id) {
    // An unknown id matches nothing and leaves the list as it was.
    std::erase_if(_listeners, [id](const auto& l) { return l.first == id; });
}

void ButtonClickedEvent::RemoveAllListeners() {
    _listeners.clear();
}

void ButtonClickedEvent::Invoke(const Component& owner) {
    const std::string where = "ui: " + owner.Node().Path() + ": " + owner.TypeName() + " onClick";
    // Copies: a call may add or remove bindings and listeners.
    auto calls = bindings;
    // The index goes into the log text, so a failure in the second binding reads "onClick[1]".
    for (size_t i = 0; i < calls.size(); ++i) {
        const ButtonBinding& b = calls[i];
        std::string at = where + "[" + std::to_string(i) + "]: ";
        if (!b.target) {
            Log::Error(at + "the target node is not set or was destroyed");
            continue;
        }
        Component* comp = nullptr;
        // Takes the first live component whose type name matches exactly; a second one of that
        // type on the node gets no call.
        for (auto& c : b.target->Components())
            if (c->Alive() && b.component == c->TypeName()) {
                comp = c.get();
                break;
            }
        if (!comp) {
            Log::Error(at + "no component '" + b.component + "' on '" + b.target->Path() + "'");
            continue;
        }
        const ComponentRegistry::Operation* op =
            ComponentRegistry::FindOperation(b.component, b.operation);
        if (!op) {
            Log::Error(at + "'" + b.component + "' has no operation '" + b.operation + "'");
            continue;
        }
        try {
            (*op)(*comp);
        } catch (const std::exception& e) {
            ReportError(b.component + "." + b.operation, b.target->Path(), e);
        }
    }
    // Copied only after the bindings ran: a listener added by a binding still runs in this click,
    // one added by a listener waits for the next, and one removed by an earlier listener runs once
    // more.
    auto listeners = _listeners;
    for (auto& [id, listener] : listeners) {
        // Calling an empty std::function would throw and be logged as an error.
        if (!listener) continue;
        try {
            listener();
        } catch (const std::exception& e) {
            ReportError(std::string(owner.TypeName()) + " onClick listener", owner.Node().Path(),
                        e);
        }
    }
}

bool Button::IsInteractable() const {
    // The button's own flag comes first, which spares the walk up the ancestors when it is false.
    return interactable && CanvasGroup::GroupsAllowInteraction(Node());
}

void Button::OnPointerClick(PointerEventData&) {
    Press();
}

void Button::Press() {
    // Pointer and code clicks both pass this check; calling onClick.Invoke directly skips it.
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke(*this);
}
