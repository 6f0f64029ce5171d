// Rectangle layout of a UI node inside its parent's rectangle: anchors, pivot, anchored
// position and size. The node's Transform stays the one pose of the node (position, rotation,
// scale); the rectangle transform places it relative to the parent's rectangle and keeps that
// placement when the parent's rectangle changes size.
#pragma once

#include <array>
#include <optional>

#include "engine/math/rect.h"
#include "engine/scene/component.h"
#include "engine/scene/counted_field.h"

class Camera;
class Canvas;

// Writes to any rectangle's layout fields so far: a layout pass with none since the last one
// has nothing to lay out again (but the screen's size).
struct LayoutFieldWrites {
    static inline uint64_t count = 0;
};
template <class T>
using LayoutField = CountedField<T, LayoutFieldWrites>;

class RectTransform : public Component {
    TARVO_COMPONENT("RectTransform")
public:
    bool IsInterfacePart() const override { return true; }
    // Corners of the anchor box as fractions of the parent's rectangle (0, 0 bottom left).
    LayoutField<Vec2> anchorMin{{0.5f, 0.5f}};
    LayoutField<Vec2> anchorMax{{0.5f, 0.5f}};
    // The point of this rectangle (fractions of its size) that sits at the anchored position.
    LayoutField<Vec2> pivot{{0.5f, 0.5f}};
    // Size minus the anchor box's size, in the parent's units.
    LayoutField<Vec2> sizeDelta{{100, 100}};

    void Reflect(FieldVisitor& v) override;
    void Awake() override;

    // Position of the pivot relative to the anchor reference point (the pivot's place in the
    // anchor box), in the parent's units.
    Vec2 AnchoredPosition();
    void SetAnchoredPosition(Vec2 p);
    // The resolved size: the anchor box's share of the parent's size plus sizeDelta.
    Vec2 Size();
    // The rectangle in this node's own space (the pivot at the origin).
    Rect GetRect();
    // World-space corners: bottom left, top left, top right, bottom right.
    std::array<Vec3, 4> WorldCorners();
    // Bounds in the root canvas's space: canvas units, origin at the canvas's bottom left.
    Rect CanvasRect();
    // Bounds on the screen in pixels (bottom-left origin). Screen-overlay canvases need no
    // camera; world-space canvases use `camera`, else the canvas's camera, else the main one.
    Rect ScreenRect(const Camera* camera = nullptr);
    // The screen position of the rectangle's centre.
    Vec2 ScreenCenter(const Camera* camera = nullptr);
    // Where `screenPoint` falls on this rectangle's plane, in its own space. False when the
    // plane is edge-on to the view or behind the camera. `camera` as for ScreenRect.
    bool ScreenPointToLocal(Vec2 screenPoint, const Camera* camera, Vec2& local);
    // The same with the canvas kind already known (`overlay`: a screen-overlay canvas, else a
    // world-space one seen through `camera`); also gives the rectangle when `rect` is set.
    // With `refresh` false the pose of the last refresh is used (the event system, right
    // after a layout pass).
    bool ProjectScreenPoint(Vec2 screenPoint, bool overlay, const Camera* camera, Vec2& local,
                            Rect* rect = nullptr, bool refresh = true);

    // The nearest canvas at or above this node, and the root one.
    Canvas* GetCanvas() const;
    Canvas* GetRootCanvas() const;
    // The camera that sees this rectangle's canvas: nullptr for screen overlays.
    const Camera* EventCamera() const;

    // Brings the pose up to date with the parent's rectangle: keeps the anchored position when
    // the parent's rectangle (or this node's anchors or pivot) changed. The UI module runs it
    // for every rectangle each frame; every query above runs it first.
    void Refresh();
    // The same for the layout pass, which walks down from the canvas and passes the parent's
    // rectangle (the first RectTransform of the parent node, or null) and its size, already
    // refreshed in this pass. Returns this rectangle's size.
    Vec2 RefreshWithin(RectTransform* parentRect, Vec2 parentSize);

private:
    friend class Canvas;

    Vec2 Resolve();  // refreshes and returns the size
    bool DrivenByCanvas();
    Vec2 Drive();
    Vec2 Place(RectTransform* parentRect, Vec2 parentSize);
    Vec2 AnchorReference(const Rect& parentRect) const;
    // Lookups cached because the layout runs them for every rectangle every frame.
    Canvas* OwnCanvas();
    RectTransform* ParentRect();

    Ref<Canvas> _ownCanvas;
    bool _ownCanvasLooked = false;
    Ref<RectTransform> _parentRect;

    Vec2 _size;              // of the last refresh
    Vec2 _anchoredPosition;  // as loaded; applied on the first refresh, then derived
    bool _initialised = false;
    Vec2 _reference;  // anchor reference point of the last refresh, in the parent's space
    Ref<Transform> _referenceParent;
    // What the canvas last drove this rectangle from, and the state it left: while neither
    // changed, driving again would write nothing.
    struct Driven {
        Vec2 screen;
        float scale;
        const Transform* parent;
        unsigned pose;
        uint64_t layoutWrites;
        bool operator==(const Driven&) const = default;
    };
    std::optional<Driven> _driven;
};
