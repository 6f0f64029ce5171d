// Canvases: the roots of UI trees. A screen-overlay canvas covers the window (its rectangle
// is the screen divided by the scaler's factor); a world-space canvas is a rectangle placed in
// the world (bars over map objects) and seen through a camera.
#pragma once

#include <optional>
#include <vector>

#include "engine/math/rect.h"
#include "engine/scene/component.h"

class Camera;
class Graphic;
class Scene;

enum class RenderMode { ScreenSpaceOverlay, WorldSpace };

class CanvasScaler;

class Canvas : public Component {
    TARVO_COMPONENT("Canvas")
public:
    bool IsInterfacePart() const override { return true; }
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;          // higher draws (and catches the pointer) over lower
    bool overrideSorting = false;  // a nested canvas with its own sorting order
    Ref<Camera> worldCamera;       // world space: the camera that sees it (main camera if empty)
    bool receivesPointer = true;   // false: its graphics never catch the pointer
    bool overScenery = false;      // world space: drawn over the scene's meshes, never hidden

    void Reflect(FieldVisitor& v) override;
    void Awake() override;

    bool IsRootCanvas() const;
    Canvas* RootCanvas();
    // Screen pixels per canvas unit (overlay root canvases; 1 otherwise).
    float ScaleFactor() const;
    // Whether this canvas sorts on its own (a root canvas, or a nested one overriding sorting).
    bool SortsOnItsOwn() const { return IsRootCanvas() || overrideSorting; }
    // The camera that sees this canvas; nullptr for screen overlays.
    const Camera* EventCamera() const;

private:
    friend class CanvasScaler;
    const CanvasScaler* Scaler() const;
    mutable Ref<CanvasScaler> _scaler;  // cached: read on every layout of the canvas
    mutable bool _scalerLooked = false;
};

// The scene's first screen-overlay canvas, where notes over the whole screen go; null when the
// scene has none.
Canvas* FindScreenOverlayCanvas(Scene& scene);

enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

// Sets a screen-overlay canvas's scale factor from the window size.
class CanvasScaler : public Component {
    TARVO_COMPONENT("CanvasScaler")
public:
    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    float scaleFactor = 1;                // constant pixel size: pixels per canvas unit
    Vec2 referenceResolution{1280, 720};  // scale with screen size: the designed size
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0;  // 0 follows the width, 1 the height, between blends

    void Reflect(FieldVisitor& v) override;
    void Awake() override;
    float ComputeScaleFactor(Vec2 screenSize) const;

private:
    // Scale with screen size, from the fields as they are.
    float Blend(Vec2 screen) const;
    struct Seen {
        Vec2 screen, reference;
        ScreenMatchMode match;
        float blend;
        bool operator==(const Seen&) const = default;
    };
    mutable std::optional<Seen> _seen;  // what the last answer was worked out from
    mutable float _seenFactor = 1;
};

struct UIDrawItem {
    Graphic* graphic;
    Canvas* rootCanvas;
    Rect rect;            // the graphic's rectangle in its own space
    bool blocksRaycasts;  // no canvas group above lets the pointer through
    // The event system's last projection of the pointer onto a screen-overlay graphic, kept
    // while neither the pointer nor the graphic's pose moved.
    struct Projection {
        bool valid = false, onPlane = false;
        unsigned pose = 0;
        Vec2 screenPoint, local;
    };
    mutable Projection projection{};
};

// Every graphic the UI draws, bottom first: world-space canvases, then screen overlays; among
// them by sorting order, then by hierarchy order; inside a canvas in hierarchy order (a parent
// before its children, siblings in order). Inactive and disabled graphics are left out.
std::vector<Graphic*> GraphicsInDrawOrder(Scene& scene);
// The same with what the renderer and the event system need to know of each graphic, with
// every rectangle refreshed (parents first). The list is kept between calls: the scene's tree
// is walked again only when its structure, a canvas's sorting or a canvas group's pointer
// blocking changed, and a rectangle is laid out again only when its fields or its parent's
// size changed. The reference stays valid until the next call.
const std::vector<UIDrawItem>& DrawItems(Scene& scene);
// The list as the last DrawItems left it, without laying rectangles out again: for a caller
// that knows nothing ran since then (the UI module routing the pointer right after its layout
// pass). The same as DrawItems when the tree changed meanwhile.
const std::vector<UIDrawItem>& DrawItemsAsLaidOut(Scene& scene);
// Moves whenever the kept list or one of its rectangles changed: a caller that passed the
// rectangles on at one revision need not do it again at the same one.
uint64_t DrawItemsRevision();
