// Routes the primary pointer to UI components: a press goes to the top-most graphic that
// catches the pointer (draw order: canvas sorting order, then sibling order) and bubbles up
// its ancestors to the first node with a handler; drags and the release go to the nodes that
// took the press; a click is a release over the node that took the press.
#pragma once

#include <vector>

#include "engine/scene/object.h"
#include "engine/ui/pointer_state.h"

class Camera;
class Component;
class Graphic;
class Scene;
class SceneNode;

struct PointerEventData {
    Vec2 position;                             // screen pixels, bottom-left origin
    Vec2 delta;                                // movement since the previous frame
    Vec2 pressPosition;                        // where the press started
    const Camera* pressEventCamera = nullptr;  // camera of the pressed canvas; null: overlay
    Ref<SceneNode> pointerCurrentRaycast;      // node of the top-most graphic under the pointer
    Ref<SceneNode> pointerPress;               // node that took the press
    Ref<SceneNode> pointerDrag;                // node that receives drags
    bool dragging = false;
};

// Handler interfaces: a component implements those it needs. Only active and enabled
// components receive events.
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& data) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};

class EventSystem {
public:
    EventSystem();
    ~EventSystem();
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    // The event system of the running UI (the latest one created and still alive).
    static EventSystem* Current();

    // Pixels the pointer must move from the press before drags are sent.
    float dragThreshold = 0;

    // Routes one frame of pointer input over `scene`. With `laidOut` the caller has just laid
    // the UI out (DrawItems) and nothing ran since.
    void Process(Scene& scene, const PointerState& pointer, bool laidOut = false);
    // Whether the pointer, where it was last processed, is over a graphic that catches it.
    bool IsPointerOverGameObject() const;
    SceneNode* PointerOverNode() const { return _data.pointerCurrentRaycast.Get(); }
    const PointerEventData& Data() const { return _data; }
    // Forgets the press and drag in progress (scene change).
    void Reset();

    // Graphics that catch the pointer at `screenPoint`, top-most first.
    static std::vector<Graphic*> RaycastAll(Scene& scene, Vec2 screenPoint);
    static Graphic* Raycast(Scene& scene, Vec2 screenPoint);

    // The first node at or above `from` that has an active, enabled component implementing
    // the handler `H`.
    template <class H>
    static SceneNode* FindHandler(SceneNode* from);

private:
    // One pass of the pointer through the hit test and the handlers.
    void Route(Scene& scene, const PointerState& pointer, bool laidOut);
    static bool HasHandler(const SceneNode& node, bool (*test)(Component&));
    static SceneNode* FindHandlerImpl(SceneNode* from, bool (*test)(Component&));

    // Sends a drag to the handlers of the node taking drags.
    void SendDrag(Scene& scene);

    PointerEventData _data;
    bool _hasPosition = false;
    // The drag handlers of that node, found once (a finger on the stick drags every frame) and
    // again when the node or the scene's structure changed.
    struct DragHandlers {
        const SceneNode* node = nullptr;
        uint64_t scene = 0, version = 0;  // the scene's serial and structure version
        std::vector<std::pair<Ref<Component>, IDragHandler*>> list;
    } _drag;
};

template <class H>
SceneNode* EventSystem::FindHandler(SceneNode* from) {
    return FindHandlerImpl(from, [](Component& c) { return dynamic_cast<H*>(&c) != nullptr; });
}
