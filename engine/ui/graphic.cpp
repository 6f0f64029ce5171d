// The graphic base: mesh building with modifiers, drawn opacity, cross-fades, hit tests.
#include "engine/ui/graphic.h"

#include "engine/scene/scene_node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"

// Holds the mesh helpers and the behaviour graphics share. BuildMesh empties the mesh, has the
// virtual OnPopulateMesh fill it and then passes it through the node's modifiers. Fading stays out
// of the vertices built here: the tween writes the renderer alpha, and DrawColor combines it with
// the colour's own opacity and the canvas groups.
uint32_t UIMesh::AddVertex(Vec3 position, Color color, Vec2 uv) {
    vertices.push_back({position, color, uv});
    return uint32_t(vertices.size() - 1);
}

void UIMesh::AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
    indices.push_back(a);
    indices.push_back(b);
    indices.push_back(c);
}

void UIMesh::AddQuad(const Rect& r, Color c, const Rect& uv) {
    uint32_t i0 = AddVertex({r.x, r.y, 0}, c, {uv.x, uv.y});
    uint32_t i1 = AddVertex({r.x, r.y + r.height, 0}, c, {uv.x, uv.y + uv.height});
    uint32_t i2 =
        AddVertex({r.x + r.width, r.y + r.height, 0}, c, {uv.x + uv.width, uv.y + uv.height});
    uint32_t i3 = AddVertex({r.x + r.width, r.y, 0}, c, {uv.x + uv.width, uv.y});
    // Both triangles share the diagonal from i0 to i2 and run the same way round.
    AddTriangle(i0, i1, i2);
    AddTriangle(i2, i3, i0);
}

void Graphic::Reflect(FieldVisitor& v) {
    v.Field("color", color);
    v.Field("raycastTarget", raycastTarget);
}

void Graphic::Awake() {
    if (!Node().GetComponent<RectTransform>()) Node().AddComponent<RectTransform>();
}

void Graphic::OnEnable() {
    SetVerticesDirty();
    SetMaterialDirty();
}

RectTransform& Graphic::GetRectTransform() {
    if (!_rect) {
        RectTransform* r = Node().GetComponent<RectTransform>();
        if (!r) r = Node().AddComponent<RectTransform>();
        _rect = Ref<RectTransform>(r);
    }
    return *_rect;
}

Canvas* Graphic::GetCanvas() const {
    return Node().GetComponentInParent<Canvas>();
}

void Graphic::BuildMesh(UIMesh& mesh) {
    mesh.Clear();
    OnPopulateMesh(mesh);
    // Modifiers run in component order, each working on the mesh the previous one left, so two
    // effects on a node build on each other.
    for (auto& c : Node().Components())
        if (auto* m = dynamic_cast<IMeshModifier*>(c.get()); m && c->Alive() && c->Enabled())
            m->ModifyMesh(mesh);
    _verticesDirty = false;
}

void Graphic::OnPopulateMesh(UIMesh& mesh) {
    mesh.AddQuad(GetRectTransform().GetRect(), color, {0, 0, 1, 1});
}

Color Graphic::DrawColor() const {
    Color c = color;
    // An opacity of 0.8 with renderer alpha 0.5 and group alpha 0.5 draws at 0.2.
    c.a *= _rendererAlpha * CanvasGroup::GroupAlpha(Node());
    return c;
}

void Graphic::SetRendererAlpha(float alpha) {
    _rendererAlpha = alpha;
    SetVerticesDirty();
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
    // The old fade is stopped first, even for an immediate change, or it would go on overwriting
    // the renderer alpha.
    if (_fade) _fade.Kill();
    _fade = {};
    if (duration <= 0) {
        SetRendererAlpha(alpha);
        return;
    }
    // The tween's callbacks hold a Ref and test it on each call instead of using a bare this
    // pointer.
    Ref<Graphic> self(this);
    _fade = Tweens::To([self] { return self ? self->_rendererAlpha : 0.0f; },
                       [self](float a) {
                           if (self) self->SetRendererAlpha(a);
                       },
                       alpha, duration)
                .SetEase(Ease::Linear)
                .SetIgnoreTimeScale(ignoreTimeScale)
                .SetLink(Node());
}

bool Graphic::Raycast(Vec2 screenPoint, const Camera* eventCamera) {
    Canvas* canvas = GetCanvas();
    Canvas* root = canvas ? canvas->RootCanvas() : nullptr;
    bool overlay = !root || root->renderMode == RenderMode::ScreenSpaceOverlay;
    const Camera* cam = overlay ? nullptr : (eventCamera ? eventCamera : root->EventCamera());
    Vec2 local;
    Rect r;
    // The rectangle comes from the same call as the local point, so both use one layout result.
    if (!GetRectTransform().ProjectScreenPoint(screenPoint, overlay, cam, local, &r)) return false;
    return r.Contains(local) && IsRaycastLocationValid(local);
}

void Graphic::NoteRect(const Rect& r) {
    // An unchanged rectangle returns early and does not mark the vertices dirty.
    if (r == _lastRect) return;
    _lastRect = r;
    SetVerticesDirty();
}
