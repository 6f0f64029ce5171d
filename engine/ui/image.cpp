// Image and raw image meshes, including the horizontal, vertical and radial fills.
#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/ui/rect_transform.h"

namespace {
// Builds image meshes from the graphic's rectangle. Straight fills cut the quad and its texture
// coordinates by the same share, so the picture is cropped, not squeezed. Radial fills choose a
// centre, a start angle and a full sweep, and RadialFan covers the filled share of that sweep.
// Angles are degrees counterclockwise from the x axis, and texture coordinates are fractions of
// the whole rectangle, 0 along an axis without extent.
Vec2 Uv(const Rect& r, Vec2 p) {
    return {r.width != 0 ? (p.x - r.x) / r.width : 0, r.height != 0 ? (p.y - r.y) / r.height : 0};
}

// Where the ray from `c` at `degrees` leaves the rectangle (c lies inside or on its edge).
Vec2 Exit(const Rect& r, Vec2 c, float degrees) {
    Vec2 d{std::cos(degrees * Deg2Rad), std::sin(degrees * Deg2Rad)};
    // The nearest edge along the ray wins; an axis the ray barely moves along is skipped to avoid
    // dividing by almost zero. From the centre of a 100 by 100 square at 0 degrees, only the right
    // edge counts and t is 50.
    float t = 1e30f;
    if (d.x > 1e-6f) t = std::min(t, (r.x + r.width - c.x) / d.x);
    if (d.x < -1e-6f) t = std::min(t, (r.x - c.x) / d.x);
    if (d.y > 1e-6f) t = std::min(t, (r.y + r.height - c.y) / d.y);
    if (d.y < -1e-6f) t = std::min(t, (r.y - c.y) / d.y);
    return c + d * std::max(t, 0.0f);
}

float Wrap360(float a) {
    // fmod keeps the sign of its input, so -90 stays -90 here and becomes 270 below.
    a = std::fmod(a, 360.0f);
    return a < 0 ? a + 360.0f : a;
}

// The part of `r` swept from `c` by `sweep` degrees starting at `start`, as a triangle fan.
// The region is star-shaped from c, so the fan over the exit points and the corners passed
// on the way covers it exactly.
void RadialFan(UIMesh& mesh, const Rect& r, Vec2 c, float start, float sweep, float sign,
               Color color) {
    struct Corner {
        float along;
        Vec2 p;
    };
    std::vector<Corner> corners;
    for (Vec2 k : {r.Min(), Vec2{r.x, r.y + r.height}, r.Max(), Vec2{r.x + r.width, r.y}}) {
        Vec2 d = k - c;
        // For Radial90 the centre is itself a corner, and a zero vector has no direction to sort
        // by.
        if (d.SqrLength() < 1e-10f) continue;
        // Degrees travelled from the start in the fill direction: clockwise from 90, a corner at
        // 45 gives 45, while one at 135 gives 315.
        float along = Wrap360((std::atan2(d.y, d.x) * Rad2Deg - start) * sign);
        // Corners on the first or last ray are left out because the exit points already supply
        // them.
        if (along > 1e-4f && along < sweep - 1e-4f) corners.push_back({along, k});
    }
    // The fan joins neighbouring rim points, so corners must be in the order the sweep meets them.
    std::sort(corners.begin(), corners.end(),
              [](const Corner& a, const Corner& b) { return a.along < b.along; });
    std::vector<Vec2> rim{Exit(r, c, start)};
    for (auto& k : corners) rim.push_back(k.p);
    rim.push_back(Exit(r, c, start + sign * sweep));

    uint32_t centre = mesh.AddVertex({c.x, c.y, 0}, color, Uv(r, c));
    uint32_t prev = mesh.AddVertex({rim[0].x, rim[0].y, 0}, color, Uv(r, rim[0]));
    for (size_t i = 1; i < rim.size(); ++i) {
        uint32_t cur = mesh.AddVertex({rim[i].x, rim[i].y, 0}, color, Uv(r, rim[i]));
        mesh.AddTriangle(centre, prev, cur);
        prev = cur;
    }
}
}  // namespace

void Image::Reflect(FieldVisitor& v) {
    Graphic::Reflect(v);
    v.Field("sprite", sprite);
    v.Field("type", type, {"Simple", "Filled"});
    v.Field("fillMethod", fillMethod,
            {"Horizontal", "Vertical", "Radial90", "Radial180", "Radial360"});
    v.Field("fillAmount", fillAmount);
    v.Field("fillOrigin", fillOrigin);
    v.Field("fillClockwise", fillClockwise);
}

void Image::OnPopulateMesh(UIMesh& mesh) {
    Rect r = GetRectTransform().GetRect();
    if (type == ImageType::Simple) {
        mesh.AddQuad(r, color, {0, 0, 1, 1});
        return;
    }
    float amount = Clamp01(fillAmount);
    if (amount <= 0) return;
    int origin = fillOrigin;
    switch (fillMethod) {
        case FillMethod::Horizontal: {
            float w = r.width * amount;
            // Any origin but 1 fills from the left. At width 200, amount 0.25 and origin 1, the
            // part is 50 wide, starts 150 in and shows texture from 0.75 to 1.
            Rect part{origin == 1 ? r.x + r.width - w : r.x, r.y, w, r.height};
            Vec2 uv0 = Uv(r, part.Min()), uv1 = Uv(r, part.Max());
            mesh.AddQuad(part, color, Rect::MinMax(uv0, uv1));
            return;
        }
        case FillMethod::Vertical: {
            float h = r.height * amount;
            Rect part{r.x, origin == 1 ? r.y + r.height - h : r.y, r.width, h};
            Vec2 uv0 = Uv(r, part.Min()), uv1 = Uv(r, part.Max());
            mesh.AddQuad(part, color, Rect::MinMax(uv0, uv1));
            return;
        }
        default:
            break;
    }
    // Radial fills: clockwise on screen runs toward smaller angles (y is up).
    float sign = fillClockwise ? -1.0f : 1.0f;
    Vec2 centre;
    float start, total;
    // Brings any integer into 0..3 for the pivot tables; -1 becomes 3.
    origin = ((origin % 4) + 4) % 4;
    if (fillMethod == FillMethod::Radial90) {
        const Vec2 pivots[4] = {r.Min(), {r.x, r.y + r.height}, r.Max(), {r.x + r.width, r.y}};
        centre = pivots[origin];
        // Both directions cover the same quarter from opposite ends: at origin 1, clockwise runs
        // from 0 to -90 and counterclockwise from -90 to 0.
        start = fillClockwise ? 90.0f - 90.0f * float(origin) : -90.0f * float(origin);
        total = 90;
    } else if (fillMethod == FillMethod::Radial180) {
        Vec2 mid = r.Center();
        const Vec2 pivots[4] = {
            {mid.x, r.y}, {r.x, mid.y}, {mid.x, r.y + r.height}, {r.x + r.width, mid.y}};
        centre = pivots[origin];
        // At origin 0, clockwise runs from 180 over the top to 0, and counterclockwise goes back
        // from 0 to 180.
        start = fillClockwise ? 180.0f - 90.0f * float(origin) : -90.0f * float(origin);
        total = 180;
    } else {
        centre = r.Center();
        start = -90.0f + 90.0f * float(origin);
        total = 360;
    }
    RadialFan(mesh, r, centre, start, total * amount, sign, color);
}

void RawImage::Reflect(FieldVisitor& v) {
    Graphic::Reflect(v);
    v.Field("texture", texture);
    v.Field("uvPosition", uvPosition);
    v.Field("uvSize", uvSize);
}

void RawImage::OnPopulateMesh(UIMesh& mesh) {
    // The values are not clamped: position 0.5 with size 1 gives coordinates from 0.5 to 1.5.
    mesh.AddQuad(GetRectTransform().GetRect(), color,
                 {uvPosition.x, uvPosition.y, uvSize.x, uvSize.y});
}
