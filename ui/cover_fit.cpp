// Keeping the cover size in step with the parent's rectangle.
#include "ui/cover_fit.h"

#include <cmath>

#include "engine/scene/scene_node.h"
#include "engine/ui/rect_transform.h"

// Each update works out the covering size from the parent's current one, so the rectangle follows
// a resized screen.
void CoverFit::Reflect(FieldVisitor& v) {
    v.Field("aspect", aspect);
}

Vec2 CoverFit::Cover(Vec2 parent, float aspect) {
    if (aspect <= 0 || parent.x <= 0 || parent.y <= 0) return parent;
    // A 1600 by 800 parent has ratio 2; at aspect 1.6 the width rules, giving 1600 by 1000.
    if (parent.x / parent.y > aspect) return {parent.x, parent.x / aspect};
    return {parent.y * aspect, parent.y};
}

void CoverFit::Update() {
    auto* self = GetComponent<RectTransform>();
    Transform* up = GetTransform().Parent();
    auto* parent = up ? up->Node().GetComponent<RectTransform>() : nullptr;
    if (!self || !parent) return;
    Vec2 want = Cover(parent->Size(), aspect);
    Vec2 now = self->sizeDelta;
    // Differences up to half a unit are left alone.
    if (std::fabs(now.x - want.x) > 0.5f || std::fabs(now.y - want.y) > 0.5f)
        self->sizeDelta = want;
}
