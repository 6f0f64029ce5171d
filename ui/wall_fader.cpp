// Seeing the courier through the buildings in front of it.
#include "ui/wall_fader.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/layers.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_node.h"
#include "ui/scene_lookup.h"

namespace {
bool IsBuilding(const Collider& c) {
    return ComponentIs<BoxCollider>(c) && c.Node().tag == "Wall";
}
// World units the buildings are gathered beyond this frame's lines, so that the next frames'
// lines, a little farther on, are mostly tested against the same gathering.
constexpr float SpareReach = 4;
}  // namespace

void WallFader::Reflect(FieldVisitor& v) {
    v.Field("target", target);
    v.Field("fadedOpacity", fadedOpacity);
    v.Field("targetHeight", targetHeight);
    v.Field("roofReach", roofReach);
}

void WallFader::Start() {
    if (!target) target = FindNamed(Node(), "Player").GetTransform();
    // Room for more walls in the way at once than the city puts there, so fading allocates
    // nothing mid-game.
    _faded.reserve(MostFadedAtOnce);
    _fadedNames.reserve(MostFadedAtOnce);
    _spare.reserve(MostFadedAtOnce);
}

bool WallFader::IsFaded(const SceneNode& node) const {
    for (const Faded& f : _faded)
        if (f.node.Get() == &node) return true;
    return false;
}

void WallFader::LateUpdate() {
    Scene* scene = Node().GetScene();
    if (!scene || !target) return;
    Vec3 eye = GetTransform().Position();
    Vec3 aim = target->Position() + Vec3{0, targetHeight, 0};

    // What roofs carry above a building's box covers too: the line lowered by that much. The
    // physics world knows where every box is; the buildings around both lines are asked for once.
    Vec3 drop{0, roofReach, 0};
    _buildings.Gather(
        Vec3{std::min(eye.x, aim.x), std::min(eye.y, aim.y) - roofReach, std::min(eye.z, aim.z)},
        Vec3{std::max(eye.x, aim.x), std::max(eye.y, aim.y), std::max(eye.z, aim.z)},
        Layers::AllMask, TriggerQuery::Ignore, IsBuilding, SpareReach);
    _buildings.OnSegment(_onTheLine, eye, aim);
    _buildings.OnSegment(_lowered, eye - drop, aim - drop);
    _onTheLine.insert(_onTheLine.end(), _lowered.begin(), _lowered.end());
    _inTheWay.clear();
    for (Collider* c : _onTheLine)
        if (std::find(_inTheWay.begin(), _inTheWay.end(), &c->Node()) == _inTheWay.end())
            _inTheWay.push_back(&c->Node());
    // Put back what is no longer in the way, fade what newly is.
    bool changed = false;
    for (Faded& f : _faded)
        if (!f.node ||
            std::find(_inTheWay.begin(), _inTheWay.end(), f.node.Get()) == _inTheWay.end()) {
            Restore(f);
            changed = true;
        }
    // Restored entries keep their lists' room for the next fades.
    for (Faded& f : _faded)
        if (f.opacities.empty() && _spare.size() < _spare.capacity())
            _spare.push_back(std::move(f));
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
    if (!_spare.empty()) {
        f = std::move(_spare.back());
        _spare.pop_back();
    }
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
