// Shows in the 3D view where to ride: a marker over the current target (the shop to pick up
// from, then the buyer) while it is on screen, and at the screen's edge pointing toward it
// while it is not. It keeps clear of the motorbike.
#pragma once

#include <functional>

#include "core/tessel/singleton_mono.h"
#include "engine/math/vec.h"
#include "engine/ui/rect_transform.h"

class Camera;

class TargetMarker final : public SingletonMono<TargetMarker> {
    TARVO_COMPONENT("TargetMarker")
public:
    Ref<RectTransform> marker;   // the arrow, drawn pointing down at rotation 0
    float aboveTarget = 9;       // world units over the target's origin the marker points at
    float edgeMargin = 0.07f;    // share of the screen's height kept clear at its edges
    float topMargin = 0.17f;     // the same at the top, where the counter and the map stand
    float bikeClearance = 0.1f;  // share of the screen's height kept between marker and bike
    Ref<RectTransform> keepClear;  // a panel at an edge the marker stays off (the minimap)

    void Reflect(FieldVisitor& v) override;
    void LateUpdate() override;

    // Where the marker goes for a target seen at `target` (viewport x, y; z the depth in
    // front of the camera) with the bike at `bike` on a screen of `aspect` (width / height):
    // the viewport point and the screen direction it points in (down when over the target).
    struct Placement {
        Vec2 at;
        Vec2 pointing;
        bool onScreen;
    };
    // An edge marker that would fall on `avoid` (a viewport rectangle: a panel at the edge)
    // slides along its edge past it.
    static Placement Place(Vec3 target, Vec2 bike, float aspect, float margin, float top,
                           float clearance, const Rect* avoid = nullptr);
    // Whether a viewport point (z the depth) lies where Place puts a marker over its target.
    static bool Within(Vec3 seen, float aspect, float margin, float top);
    // World units above the target's origin the marker points at: `above`, or, when that point
    // is beyond the picture but the origin is in it (a camera near overhead, swung up over
    // buildings, sees high points far out), the highest point over the origin still within.
    static float AimHeight(const std::function<Vec3(Vec3)>& toViewport, Vec3 origin, float above,
                           float aspect, float margin, float top);

    bool Shown() const;

private:
    // What the placing reads of the interface around the marker, kept between frames.
    static constexpr int RemeasureFrames = 30;
    struct Layout {
        Rect screen;     // the camera's pixels when measured
        Rect avoid;      // `keepClear` in viewport units
        bool avoiding = false;
        Vec2 area;       // the size of the marker's parent, where its anchored position counts
    } _layout;
    int _layoutAge = 0;

    void MeasureLayout(Rect screen);
};
