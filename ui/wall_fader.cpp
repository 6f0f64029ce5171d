// Seeing the courier through the buildings in front of it.
#include "ui/wall_fader.h"

#include <algorithm>
#include <cmath>

#include "engine/render/mesh_renderer.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_node.h"
#include "ui/scene_lookup.h"

void WallFader::Reflect(FieldVisitor& v) {
    v.Field("target", target);
    v.Field("fadedOpacity", fadedOpacity);
    v.Field("targetHeight", targetHeight);
}

void WallFader::Start() {
    if (!target) target = FindNamed(Node(), "Player").GetTransform();
}

// Slab test in the box's own space, where it is axis-aligned.
bool SegmentHitsBox(const BoxCollider& box, Vec3 from, Vec3 to) {
    const Transform& t = box.GetTransform();
    Vec3 a = t.InverseTransformPoint(from) - box.center;
    Vec3 b = t.InverseTransformPoint(to) - box.center;
    Vec3 half = box.size * 0.5f;
    float enter = 0, leave = 1;
    const float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z}, h[3] = {half.x, half.y, half.z};
    for (int i = 0; i < 3; ++i) {
        float d = pb[i] - pa[i];
        if (std::abs(d) < 1e-9f) {
            if (pa[i] < -h[i] || pa[i] > h[i]) return false;
            continue;
        }
        float t0 = (-h[i] - pa[i]) / d, t1 = (h[i] - pa[i]) / d;
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    return true;
}

bool WallFader::IsFaded(const SceneNode& node) const {
    for (const Faded& f : _faded)
        if (f.node.Get() == &node) return true;
    return false;
}

void WallFader::FindWalls(Scene& scene) {
    _wallsVersion = scene.StructureVersion();
    _wallsScene = scene.Serial();
    _walls.clear();
    scene.FindComponents(_boxes);
    for (BoxCollider* box : _boxes)
        if (box->Node().tag == "Wall" && !box->isTrigger) _walls.push_back({box});
}

namespace {
// Distance from `p` to the segment from `a` to `b`.
float DistanceToSegment(Vec3 p, Vec3 a, Vec3 b) {
    Vec3 d = b - a;
    float len2 = d.SqrLength();
    float t = len2 > 0 ? std::clamp(Vec3::Dot(p - a, d) / len2, 0.0f, 1.0f) : 0.0f;
    return Vec3::Distance(p, a + d * t);
}
}  // namespace

void WallFader::LateUpdate() {
    Scene* scene = Node().GetScene();
    if (!scene || !target) return;
    Vec3 eye = GetTransform().Position();
    Vec3 aim = target->Position() + Vec3{0, targetHeight, 0};

    if (scene->StructureVersion() != _wallsVersion || scene->Serial() != _wallsScene)
        FindWalls(*scene);
    _inTheWay.clear();
    for (Wall& w : _walls) {
        BoxCollider& box = *w.box;
        if (!box.Enabled() || box.isTrigger) continue;
        const Transform& t = box.GetTransform();
        if (t.PoseVersion() != w.pose) {
            // The sphere through the box's corners, wherever it is turned or scaled.
            w.pose = t.PoseVersion();
            w.centre = t.TransformPoint(box.center);
            w.radius = 0;
            Vec3 half = box.size * 0.5f;
            for (int c = 0; c < 8; ++c) {
                Vec3 corner{c & 1 ? half.x : -half.x, c & 2 ? half.y : -half.y,
                            c & 4 ? half.z : -half.z};
                w.radius = std::max(
                    w.radius, Vec3::Distance(t.TransformPoint(box.center + corner), w.centre));
            }
        }
        if (DistanceToSegment(w.centre, eye, aim) > w.radius) continue;
        if (SegmentHitsBox(box, eye, aim)) _inTheWay.push_back(&box.Node());
    }
    // Put back what is no longer in the way, fade what newly is.
    bool changed = false;
    for (Faded& f : _faded)
        if (!f.node ||
            std::find(_inTheWay.begin(), _inTheWay.end(), f.node.Get()) == _inTheWay.end()) {
            Restore(f);
            changed = true;
        }
    std::erase_if(_faded, [](const Faded& f) { return f.opacities.empty(); });
    for (SceneNode* n : _inTheWay)
        if (!IsFaded(*n)) {
            Fade(*n);
            changed = true;
        }
    if (!changed) return;
    _fadedNames.clear();
    for (const Faded& f : _faded) _fadedNames.push_back(f.node->name);
}

void WallFader::Fade(SceneNode& node) {
    Faded f;
    f.node = Ref<SceneNode>(&node);
    node.GetComponentsInChildren(_renderers);
    for (MeshRenderer* mr : _renderers) {
        f.opacities.emplace_back(Ref<Component>(mr), mr->opacity);
        mr->opacity = std::min(mr->opacity, fadedOpacity);
    }
    if (f.opacities.empty()) f.opacities.emplace_back(Ref<Component>(), 1.0f);  // kept as faded
    _faded.push_back(std::move(f));
}

void WallFader::Restore(Faded& f) {
    for (auto& [renderer, opacity] : f.opacities)
        if (auto* mr = dynamic_cast<MeshRenderer*>(renderer.Get())) mr->opacity = opacity;
    f.opacities.clear();
}
