// The base of everything a canvas draws: colour, whether it catches the pointer, the mesh it
// fills for the renderer, and an opacity cross-fade. Derive from it for custom graphics (an
// invisible touch area overrides OnPopulateMesh to fill nothing).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/rect.h"
#include "engine/scene/component.h"
#include "engine/tween/tween.h"

class Camera;
class Canvas;
class RectTransform;

struct UIVertex {
    Vec3 position;  // in the graphic's own space
    Color color;
    Vec2 uv;
};

// Triangles a graphic hands to the renderer.
class UIMesh {
public:
    std::vector<UIVertex> vertices;
    std::vector<uint32_t> indices;  // three per triangle

    void Clear() {
        vertices.clear();
        indices.clear();
    }
    uint32_t AddVertex(Vec3 position, Color color, Vec2 uv);
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
    // Two triangles over `r`, texture coordinates from `uv`.
    void AddQuad(const Rect& r, Color color, const Rect& uv);
    size_t TriangleCount() const { return indices.size() / 3; }
};

// A component that changes the mesh of the graphic on its node (outline, shadow).
class IMeshModifier {
public:
    virtual ~IMeshModifier() = default;
    virtual void ModifyMesh(UIMesh& mesh) = 0;
};

class Graphic : public Component {
public:
    bool IsInterfacePart() const override { return true; }
    Color color;                // tint and opacity
    bool raycastTarget = true;  // catches the pointer

    void Reflect(FieldVisitor& v) override;
    void Awake() override;  // gives the node a RectTransform if it has none
    void OnEnable() override;

    RectTransform& GetRectTransform();
    // The nearest canvas at or above this node (nullptr outside any canvas).
    Canvas* GetCanvas() const;

    // Hints for a caching renderer that the geometry or material must be rebuilt.
    virtual void SetVerticesDirty() { _verticesDirty = true; }
    virtual void SetMaterialDirty() { _materialDirty = true; }
    bool VerticesDirty() const { return _verticesDirty; }
    bool MaterialDirty() const { return _materialDirty; }

    // Fills `mesh` with this graphic's geometry, then lets the enabled mesh modifiers on the
    // node change it. Clears the vertex hint.
    void BuildMesh(UIMesh& mesh);
    // The colour to draw with: `color` with its opacity multiplied by the cross-fade alpha and
    // the canvas groups above.
    Color DrawColor() const;

    // Opacity multiplier apart from `color`, animated by CrossFadeAlpha.
    float RendererAlpha() const { return _rendererAlpha; }
    void SetRendererAlpha(float alpha);
    // Fades the renderer alpha linearly to `alpha` over `duration` seconds (scaled time, or
    // unscaled with `ignoreTimeScale`); replaces a fade still running.
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);

    // Whether the screen point falls on this graphic (geometry only; the event system checks
    // raycastTarget, canvas groups and draw order).
    bool Raycast(Vec2 screenPoint, const Camera* eventCamera);

    // Called by the layout pass when the rectangle changed size or place.
    void NoteRect(const Rect& r);
    // Lets a graphic refuse hits on parts of its rectangle (local coordinates).
    virtual bool IsRaycastLocationValid(Vec2 /*localPoint*/) { return true; }

protected:
    // Default: one quad over the rectangle in `color`.
    virtual void OnPopulateMesh(UIMesh& mesh);

private:
    Ref<RectTransform> _rect;
    bool _verticesDirty = true;
    bool _materialDirty = true;
    float _rendererAlpha = 1;
    Tween _fade;
    Rect _lastRect;
};
