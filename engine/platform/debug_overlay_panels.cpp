// The debug overlay's panels: frame figures, clock, notifications, settings, scene tree with
// the field inspector, and the collider wireframes.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/physics/collider.h"
#include "engine/platform/debug_overlay.h"
#include "engine/platform/field_inspector.h"
#include "engine/render/camera.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_node.h"
#include "engine/scene/transform.h"
#include "engine/settings/settings_store.h"
#include "engine/time/frame_clock.h"
#include "engine/ui/debug_gui.h"
#include "engine/ui/recent_notes.h"

namespace {

// A panel's first place and size on a 1280 x 720 screen, scaled to the screen it opens on.
void PlaceFirst(ImVec2 screen, float x, float y, float w, float h) {
    // Each axis scales on its own: at 2560 x 1440 both factors are 2, so 10, 10, 360, 210 opens at
    // 20, 20 with a size of 720 x 420. The values go to the next window begun, so the call must
    // come just before the panel's Begin. FirstUseEver leaves a panel alone once the user has
    // moved or resized it.
    float sx = screen.x / 1280, sy = screen.y / 720;
    ImGui::SetNextWindowPos(ImVec2(x * sx, y * sy), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(w * sx, h * sy), ImGuiCond_FirstUseEver);
}

}  // namespace

// Draws a button in the large button font by changing that font's scale for this one call, then
// putting the old scale back. A skin size of 32 over a 64-pixel bake gives a scale of 0.5. With no
// positive size or no button font, the button uses the font already pushed.
bool DebugOverlay::SkinButton(const char* label) {
    // Buttons follow the skin's button style (a scene component may size it to the screen).
    int size = DebugGUI::Skin().button.fontSize;
    if (size <= 0 || !_buttonFont) return ImGui::Button(label);
    float scale = _buttonFont->Scale;
    // Set before PushFont, because ImGui works out the current text size from the scale when the
    // font is pushed.
    _buttonFont->Scale = float(size) / _buttonFont->FontSize;
    ImGui::PushFont(_buttonFont);
    bool clicked = ImGui::Button(label);
    ImGui::PopFont();
    _buttonFont->Scale = scale;
    return clicked;
}

// Builds the panels between ImGui's NewFrame and Render, so Draw must have a frame open. Edits
// that could disturb a list being walked are queued in _deferred by the panels and run here at the
// end.
void DebugOverlay::BuildPanels() {
    Engine* engine = Engine::Current();
    // Runs before the skin's sizes are read, so a size set during this call already counts in this
    // frame.
    if (engine) DebugGUI::RunOnGUI(engine->GetScene());
    int label = DebugGUI::Skin().label.fontSize;
    // A label size of 24 on the 16-pixel body font gives 1.5; zero or less keeps the baked size.
    if (_bodyFont) _bodyFont->Scale = label > 0 ? float(label) / _bodyFont->FontSize : 1;
    ImGui::PushFont(_bodyFont);
    FramePanel();
    TimePanel();
    NotesPanel();
    SettingsPanel();
    ScenePanel();
    if (showColliders) DrawColliders();
    ImGui::PopFont();
    // By now no panel is walking the settings or the scene, so a change may add or remove entries
    // there. A change must not append to _deferred itself, as that could invalidate this loop.
    for (auto& change : _deferred) change();
    _deferred.clear();
}

void DebugOverlay::FramePanel() {
    ImVec2 screen = ImGui::GetIO().DisplaySize;
    PlaceFirst(screen, 10, 10, 360, 210);
    if (ImGui::Begin("Frame")) {
        Figures f;
        if (figures) figures(f);
        // The samples in time order, oldest first.
        std::vector<float> ms;
        // _frameIndex is the next place to write. With all 120 samples and an index of 5, the walk
        // starts at place 5, the oldest, and ends at 124 % 120 = 4, the newest. Adding the size
        // before subtracting keeps the unsigned sum from wrapping below zero.
        for (size_t i = 0; i < _frameSamples; ++i)
            ms.push_back(
                _frameMs[(_frameIndex + _frameMs.size() - _frameSamples + i) % _frameMs.size()]);
        if (f.quality) ImGui::Text("graphics %s", f.quality);
        if (!ms.empty()) {
            float mean = std::accumulate(ms.begin(), ms.end(), 0.0f) / float(ms.size());
            float worst = *std::max_element(ms.begin(), ms.end());
            ImGui::Text("frame %.2f ms (mean %.2f, worst %.2f)", ms.back(), mean, worst);
            // The graph's top is a fifth above the worst sample, so 20 ms gives 24, and at least 1
            // ms so the range is never empty.
            ImGui::PlotLines("##frame", ms.data(), int(ms.size()), 0, "ms per frame", 0,
                             std::max(worst * 1.2f, 1.0f),
                             ImVec2(ImGui::GetContentRegionAvail().x, 60));
        }
        if (f.phaseMs.empty()) {
            ImGui::TextDisabled("per-phase times: not measured in this build");
        } else {
            for (auto& [name, value] : f.phaseMs) {
                // The bar is the phase's share of the latest frame: 4 ms of 16 fills a quarter. It
                // stays at zero while there is no usable frame time to divide by.
                ImGui::ProgressBar(ms.empty() || ms.back() <= 0 ? 0 : value / ms.back(),
                                   ImVec2(120, 0), "");
                ImGui::SameLine();
                ImGui::Text("%s %.3f ms", name.c_str(), value);
            }
        }
        if (f.drawCalls)
            ImGui::Text("draw calls %d", *f.drawCalls);
        else
            ImGui::TextDisabled("draw calls: not counted");
        if (f.allocations)
            ImGui::Text("allocations per frame %.1f", *f.allocations);
        else
            ImGui::TextDisabled("allocations: not counted in this build");
    }
    // ImGui needs End even when Begin returned false for a collapsed panel, so it stays outside
    // the if.
    ImGui::End();
}

void DebugOverlay::TimePanel() {
    ImVec2 screen = ImGui::GetIO().DisplaySize;
    PlaceFirst(screen, 10, 230, 360, 170);
    if (ImGui::Begin("Time")) {
        FrameClock& clock = Time::Clock();
        // The slider edits a copy and writes back only on a change, so a scale set elsewhere is
        // shown rather than overwritten.
        float scale = clock.TimeScale();
        if (ImGui::SliderFloat("time scale", &scale, 0, 4, "%.2f")) clock.SetTimeScale(scale);
        ImGui::Text("game %.2f s, frame %llu", clock.Time(),
                    static_cast<unsigned long long>(clock.FrameCount()));
        if (SkinButton(clock.Held() ? "Resume" : "Pause")) clock.SetHeld(!clock.Held());
        ImGui::SameLine();
        // A step while running pauses first.
        if (SkinButton("Step")) {
            clock.SetHeld(true);
            clock.StepOnce();
        }
    }
    ImGui::End();
}

void DebugOverlay::NotesPanel() {
    ImVec2 screen = ImGui::GetIO().DisplaySize;
    PlaceFirst(screen, 10, 410, 360, 170);
    if (ImGui::Begin("Notifications")) {
        const RecentNotes& notes = DebugGUI::Notes();
        if (notes.Empty()) ImGui::TextDisabled("none yet");
        // The index is unsigned, so it is tested and then lowered: three notes give 2, 1, 0, and
        // an empty list ends at once.
        for (size_t i = notes.Size(); i-- > 0;) {  // newest first
            const RecentNotes::Note* it = &notes.At(i);
            if (it->count > 1)
                ImGui::Text("%6llu  %s  x%d", static_cast<unsigned long long>(it->frame),
                            it->text.c_str(), it->count);
            else
                ImGui::Text("%6llu  %s", static_cast<unsigned long long>(it->frame),
                            it->text.c_str());
        }
    }
    ImGui::End();
}

void DebugOverlay::SettingsPanel() {
    ImVec2 screen = ImGui::GetIO().DisplaySize;
    PlaceFirst(screen, 10, 590, 360, 120);
    if (ImGui::Begin("Settings")) {
        if (!SettingsStore::HasMain()) {
            ImGui::TextDisabled("no settings store");
        } else {
            SettingsStore& store = SettingsStore::Main();
            if (store.Values().empty()) ImGui::TextDisabled("no keys yet");
            for (const auto& [key, value] : store.Values()) {
                int edited = value;
                // Queued because SetInt could alter the values this loop is walking. The key and
                // number are copied into the change, which runs after the loop's own variables are
                // gone.
                if (ImGui::InputInt(key.c_str(), &edited))
                    _deferred.push_back([&store, k = key, edited] { store.SetInt(k, edited); });
            }
            if (store.HasPendingChanges())
                ImGui::TextDisabled("changes reach the file at the next flush");
        }
    }
    ImGui::End();
}

namespace {

// Draws one node and, if it is open, its components and then its children by recursion; a closed
// node costs only its label. Transform edits apply on the spot, while activating and enabling go
// into the deferred list.
void NodeTree(SceneNode& node, FieldInspector& inspector,
              std::vector<std::function<void()>>& deferred) {
    // All nodes share the label id "node", so the address keeps siblings apart, even those with
    // equal names.
    ImGui::PushID(&node);
    bool inactive = !node.ActiveInHierarchy();
    if (inactive)
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    bool open = ImGui::TreeNodeEx("node", ImGuiTreeNodeFlags_OpenOnArrow, "%s", node.name.c_str());
    if (inactive) ImGui::PopStyleColor();
    if (open) {
        // Activation runs hooks that may add children: it waits until the walk is over.
        bool active = node.ActiveSelf();
        // The box shows the node's own flag, so it can be ticked on a greyed node whose ancestor
        // is inactive. The Ref is tested when the change runs, as the node may be gone by then.
        if (ImGui::Checkbox("active", &active))
            deferred.push_back([ref = Ref<SceneNode>(&node), active] {
                if (ref) ref->SetActive(active);
            });
        Transform& t = node.GetTransform();
        Vec3 p = t.LocalPosition(), e = t.LocalRotation().EulerAngles(), s = t.LocalScale();
        float pf[3] = {p.x, p.y, p.z}, ef[3] = {e.x, e.y, e.z}, sf[3] = {s.x, s.y, s.z};
        // The drag speed is per pixel: 20 pixels change a position by 1, a rotation by 10 and a
        // scale by 0.2.
        if (ImGui::DragFloat3("position", pf, 0.05f)) t.SetLocalPosition({pf[0], pf[1], pf[2]});
        if (ImGui::DragFloat3("rotation", ef, 0.5f)) t.SetLocalEulerAngles({ef[0], ef[1], ef[2]});
        if (ImGui::DragFloat3("scale", sf, 0.01f)) t.SetLocalScale({sf[0], sf[1], sf[2]});
        for (auto& c : node.Components()) {
            if (!c->Alive()) continue;
            ImGui::PushID(c.get());
            if (ImGui::TreeNode("component", "[%s]", c->TypeName())) {
                bool enabled = c->Enabled();
                if (ImGui::Checkbox("enabled", &enabled))
                    deferred.push_back([ref = Ref<Component>(c.get()), enabled] {
                        if (ref) ref->SetEnabled(enabled);
                    });
                c->Reflect(inspector);
                ImGui::TreePop();
            }
            ImGui::PopID();
        }
        for (auto& child : node.Children()) NodeTree(*child, inspector, deferred);
        ImGui::TreePop();
    }
    ImGui::PopID();
}

}  // namespace

void DebugOverlay::ScenePanel() {
    ImVec2 screen = ImGui::GetIO().DisplaySize;
    PlaceFirst(screen, 900, 10, 370, 700);
    if (ImGui::Begin("Scene")) {
        // BuildPanels reads this flag after the panel is built, so a click takes effect in the
        // same frame.
        ImGui::Checkbox("colliders", &showColliders);
        ImGui::Separator();
        if (Engine* engine = Engine::Current()) {
            FieldInspector inspector;
            for (auto& child : engine->GetScene().Root().Children())
                NodeTree(*child, inspector, _deferred);
        }
    }
    ImGui::End();
}

namespace {

// A world segment on the screen (ImGui's pixels, y down), cut where it passes behind the camera.
void Segment(ImDrawList& list, const Camera& cam, float screenHeight, Vec3 a, Vec3 b,
             ImU32 colour) {
    constexpr float Near = 0.05f;
    Vec3 sa = cam.WorldToScreenPoint(a), sb = cam.WorldToScreenPoint(b);
    if (sa.z < Near && sb.z < Near) return;
    if (sa.z < Near || sb.z < Near) {
        // Depth runs linearly along the world segment: from -1.95 to 2.05, t is 2 / 4 = 0.5. Just
        // one end is nearer than Near here, so the divisor cannot be zero.
        float t = (Near - sa.z) / (sb.z - sa.z);
        // The cut is made in the world and projected again, because screen positions do not run
        // linearly with depth under perspective.
        Vec3 cut = cam.WorldToScreenPoint(Vec3::Lerp(a, b, t));
        (sa.z < Near ? sa : sb) = cut;
    }
    list.AddLine(ImVec2(sa.x, screenHeight - sa.y), ImVec2(sb.x, screenHeight - sb.y), colour);
}

void Box(ImDrawList& list, const Camera& cam, float h, const Transform& t, Vec3 centre, Vec3 size,
         ImU32 colour) {
    Vec3 c[8];
    // The bits of i choose the sides: 1 for x, 2 for y, 4 for z, so corner 5 is +x, -y, +z.
    // Offsets are added before the transform, so the box turns and stretches with the node.
    for (int i = 0; i < 8; ++i) {
        Vec3 corner{(i & 1 ? 0.5f : -0.5f) * size.x, (i & 2 ? 0.5f : -0.5f) * size.y,
                    (i & 4 ? 0.5f : -0.5f) * size.z};
        c[i] = t.TransformPoint(centre + corner);
    }
    // Joining a corner only to those with one more bit set draws the 12 edges once each: corner 2
    // goes to 3 and 6.
    for (int i = 0; i < 8; ++i)
        for (int bit : {1, 2, 4})
            if (!(i & bit)) Segment(list, cam, h, c[i], c[i | bit], colour);
}

// A circle of `radius` world units about `centre`, in the plane of the two unit axes.
void Circle(ImDrawList& list, const Camera& cam, float h, Vec3 centre, Vec3 u, Vec3 v, float radius,
            ImU32 colour) {
    constexpr int Sides = 24;
    Vec3 last = centre + u * radius;
    // Counting up to Sides itself brings the last 15 degree step back to the start and closes the
    // circle.
    for (int i = 1; i <= Sides; ++i) {
        float a = float(i) * 6.2831853f / Sides;
        Vec3 next = centre + (u * std::cos(a) + v * std::sin(a)) * radius;
        Segment(list, cam, h, last, next, colour);
        last = next;
    }
}

}  // namespace

void DebugOverlay::DrawColliders() {
    Engine* engine = Engine::Current();
    Camera* cam = Camera::Main();
    if (!engine || !cam) return;
    // The background list lies behind the panels and over the scene.
    ImDrawList& list = *ImGui::GetBackgroundDrawList();
    float h = ImGui::GetIO().DisplaySize.y;
    const ImU32 solid = IM_COL32(255, 150, 40, 220), trigger = IM_COL32(60, 220, 255, 220);
    engine->GetScene().Root().VisitTree(false, [&](const SceneNode& n) {
        for (Collider* c : n.GetComponents<Collider>()) {
            if (!c->Enabled()) continue;
            ColliderShape s = c->Shape();
            const Transform& t = n.GetTransform();
            ImU32 colour = s.trigger ? trigger : solid;
            Vec3 scale = t.LossyScale();
            // Round shapes take the largest axis scale: a radius of 0.5 under a scale of (1, -2,
            // 0.5) is drawn as 1.
            float most = std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
            Vec3 centre = t.TransformPoint(s.center);
            Vec3 x = t.Right(), y = t.Up(), z = t.Forward();
            switch (s.kind) {
                // The box gets the local centre, as its corners go through the transform
                // themselves; the round shapes use the world centre.
                case ColliderShape::Kind::Box:
                    Box(list, *cam, h, t, s.center, s.size, colour);
                    break;
                case ColliderShape::Kind::Sphere:
                    for (auto [u, v] : {std::pair{x, y}, std::pair{y, z}, std::pair{z, x}})
                        Circle(list, *cam, h, centre, u, v, s.size.x * most, colour);
                    break;
                case ColliderShape::Kind::Capsule: {
                    Vec3 axes[3] = {x, y, z};
                    // The other two axes follow in cyclic order: axis 1 runs along y, with z and x
                    // spanning the circles. The axis must be 0, 1 or 2.
                    Vec3 along = axes[s.axis], u = axes[(s.axis + 1) % 3],
                         v = axes[(s.axis + 2) % 3];
                    float r = s.size.x * most;
                    // The height includes the round ends, so the radius comes off each half:
                    // height 2, radius 0.5 and scale (1, 1.5, 1) give r = 0.75 and half = 1.5 -
                    // 0.75 = 0.75. A capsule shorter than its width gets 0, and its two circles
                    // coincide.
                    float half = std::max(s.size.y *
                                                  std::abs(s.axis == 0   ? scale.x
                                                           : s.axis == 1 ? scale.y
                                                                         : scale.z) /
                                                  2 -
                                              r,
                                          0.0f);
                    Vec3 top = centre + along * half, bottom = centre - along * half;
                    Circle(list, *cam, h, top, u, v, r, colour);
                    Circle(list, *cam, h, bottom, u, v, r, colour);
                    for (Vec3 side : {u, v, u * -1.0f, v * -1.0f})
                        Segment(list, *cam, h, top + side * r, bottom + side * r, colour);
                    break;
                }
            }
        }
        return true;
    });
}
