// Pointer routing: hit tests in draw order and the press, drag, release and click events.
#include "engine/ui/event_system.h"

#include <array>
#include <functional>

#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace {
EventSystem* gCurrent = nullptr;

// Calls `call` on every active, enabled component of `node` implementing `H`; a handler that
// throws is logged and the others still run.
// The handlers are listed before any runs, as handles, so that one that destroys another is
// safe; a node rarely has more than a few, kept without a heap allocation (a finger dragging
// the stick runs this every frame).
template <class H>
void Execute(SceneNode* node, const char* hook, const std::function<void(H&)>& call) {
    if (!node) return;
    constexpr size_t Few = 4;
    std::array<Ref<Component>, Few> few;
    std::vector<Ref<Component>> more;
    size_t count = 0;
    for (auto& c : node->Components()) {
        if (!dynamic_cast<H*>(c.get())) continue;
        if (count < Few)
            few[count] = Ref<Component>(c.get());
        else
            more.emplace_back(c.get());
        ++count;
    }
    for (size_t i = 0; i < count; ++i) {
        Component* c = (i < Few ? few[i] : more[i - Few]).Get();
        if (!c || !c->IsActiveAndEnabled()) continue;
        RunHook(*c, hook, [&] { call(*dynamic_cast<H*>(c)); });
    }
}
}  // namespace

EventSystem::EventSystem() {
    gCurrent = this;
}

EventSystem::~EventSystem() {
    if (gCurrent == this) gCurrent = nullptr;
}

EventSystem* EventSystem::Current() {
    return gCurrent;
}

bool EventSystem::HasHandler(const SceneNode& node, bool (*test)(Component&)) {
    for (auto& c : node.Components())
        if (c->Alive() && c->IsActiveAndEnabled() && test(*c)) return true;
    return false;
}

SceneNode* EventSystem::FindHandlerImpl(SceneNode* from, bool (*test)(Component&)) {
    for (SceneNode* n = from; n; n = n->Parent())
        if (HasHandler(*n, test)) return n;
    return nullptr;
}

namespace {
bool CatchesPointer(const UIDrawItem& item, Vec2 screenPoint) {
    Graphic& g = *item.graphic;
    if (!g.raycastTarget || !item.blocksRaycasts || !item.rootCanvas->receivesPointer) return false;
    bool overlay = item.rootCanvas->renderMode == RenderMode::ScreenSpaceOverlay;
    const Camera* cam = overlay ? nullptr : item.rootCanvas->EventCamera();
    // The walk that listed the items has just laid them out.
    Vec2 local;
    RectTransform& rect = g.GetRectTransform();
    if (overlay) {
        // A still pointer over a still overlay lands where it did.
        UIDrawItem::Projection& p = item.projection;
        unsigned pose = rect.GetTransform().PoseVersion();
        if (!p.valid || p.pose != pose || !(p.screenPoint == screenPoint)) {
            p.onPlane =
                rect.ProjectScreenPoint(screenPoint, true, nullptr, p.local, nullptr, false);
            p.valid = true;
            p.pose = pose;
            p.screenPoint = screenPoint;
        }
        if (!p.onPlane) return false;
        local = p.local;
    } else if (!rect.ProjectScreenPoint(screenPoint, false, cam, local, nullptr, false)) {
        return false;
    }
    return item.rect.Contains(local) && g.IsRaycastLocationValid(local);
}
}  // namespace

std::vector<Graphic*> EventSystem::RaycastAll(Scene& scene, Vec2 screenPoint) {
    const std::vector<UIDrawItem>& drawn = DrawItems(scene);
    std::vector<Graphic*> hits;
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it)
        if (CatchesPointer(*it, screenPoint)) hits.push_back(it->graphic);
    return hits;
}

namespace {
Graphic* TopAt(const std::vector<UIDrawItem>& drawn, Vec2 screenPoint) {
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it)
        if (CatchesPointer(*it, screenPoint)) return it->graphic;
    return nullptr;
}
}  // namespace

Graphic* EventSystem::Raycast(Scene& scene, Vec2 screenPoint) {
    return TopAt(DrawItems(scene), screenPoint);
}

bool EventSystem::IsPointerOverGameObject() const {
    return bool(_data.pointerCurrentRaycast);
}

void EventSystem::Reset() {
    _data = {};
    _hasPosition = false;
    _drag.node = nullptr;
    _drag.list.clear();
}

void EventSystem::Process(Scene& scene, const PointerState& pointer, bool laidOut) {
    // A press that moved on within the frame is routed where it began, then
    // dragged to where it went.
    if (pointer.down && pointer.pressPosition && *pointer.pressPosition != pointer.position) {
        PointerState press = pointer;
        press.position = *pointer.pressPosition;
        press.pressPosition.reset();
        press.up = false;
        Route(scene, press, laidOut);
        PointerState moved = pointer;
        moved.down = false;
        moved.pressPosition.reset();
        Route(scene, moved, false);  // the press's handlers ran in between
        return;
    }
    Route(scene, pointer, laidOut);
}

void EventSystem::SendDrag(Scene& scene) {
    SceneNode* node = _data.pointerDrag.Get();
    if (!node) return;
    // Listed before any runs, as handles, as for every other event.
    if (_drag.node != node || _drag.scene != scene.Serial() ||
        _drag.version != scene.StructureVersion()) {
        _drag.node = node;
        _drag.scene = scene.Serial();
        _drag.version = scene.StructureVersion();
        _drag.list.clear();
        for (auto& c : node->Components())
            if (auto* h = dynamic_cast<IDragHandler*>(c.get()))
                _drag.list.emplace_back(Ref<Component>(c.get()), h);
    }
    for (auto& [ref, handler] : _drag.list) {
        Component* c = ref.Get();
        if (!c || !c->IsActiveAndEnabled()) continue;
        IDragHandler* h = handler;
        RunHook(*c, "OnDrag", [&] { h->OnDrag(_data); });
    }
}

void EventSystem::Route(Scene& scene, const PointerState& pointer, bool laidOut) {
    _data.delta = _hasPosition ? pointer.position - _data.position : Vec2{};
    _data.position = pointer.position;
    _hasPosition = true;

    Graphic* hit = TopAt(laidOut ? DrawItemsAsLaidOut(scene) : DrawItems(scene), pointer.position);
    SceneNode* hitNode = hit ? &hit->Node() : nullptr;
    _data.pointerCurrentRaycast = Ref<SceneNode>(hitNode);

    if (pointer.down) {
        _data.pressPosition = pointer.position;
        _data.dragging = false;
        _data.delta = {};
        _data.pressEventCamera = hit ? hit->GetRectTransform().EventCamera() : nullptr;
        // The press goes to the first down handler; a node that only handles clicks takes
        // the press too, so that its release can become a click.
        SceneNode* press = FindHandler<IPointerDownHandler>(hitNode);
        if (!press) press = FindHandler<IPointerClickHandler>(hitNode);
        _data.pointerPress = Ref<SceneNode>(press);
        _data.pointerDrag = Ref<SceneNode>(FindHandler<IDragHandler>(hitNode));
        Execute<IPointerDownHandler>(press, "OnPointerDown",
                                     [this](IPointerDownHandler& h) { h.OnPointerDown(_data); });
    } else if (pointer.held && _data.pointerDrag && (_data.delta.x != 0 || _data.delta.y != 0)) {
        if (!_data.dragging &&
            Vec2::Distance(pointer.position, _data.pressPosition) >= dragThreshold)
            _data.dragging = true;
        if (_data.dragging) SendDrag(scene);
    }

    if (pointer.up) {
        SceneNode* press = _data.pointerPress.Get();
        Execute<IPointerUpHandler>(press, "OnPointerUp",
                                   [this](IPointerUpHandler& h) { h.OnPointerUp(_data); });
        // A click is a release over the node that took the press.
        SceneNode* clickNode = FindHandler<IPointerClickHandler>(_data.pointerCurrentRaycast.Get());
        if (press && clickNode == press)
            Execute<IPointerClickHandler>(press, "OnPointerClick", [this](IPointerClickHandler& h) {
                h.OnPointerClick(_data);
            });
        _data.pointerPress.Reset();
        _data.pointerDrag.Reset();
        _data.dragging = false;
        _data.pressEventCamera = nullptr;
    }
}
