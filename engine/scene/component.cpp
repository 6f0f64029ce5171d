/*
 * Holds the Component members that need the full node, scene and scheduler types. Starting a
 * routine goes through the scheduler, while the component's own list lets it stop them together,
 * also on destruction.
 */
#include "engine/scene/component.h"

#include "engine/scene/scene.h"
#include "engine/scene/scene_node.h"
#include "engine/time/routine.h"

int NextComponentTypeIndex() {
    static int next = 0;
    return next++;
}

Component::~Component() {
    for (auto& r : _routines) r->Stop();
}

Transform& Component::GetTransform() const {
    return _node->GetTransform();
}
const std::string& Component::Name() const {
    return _node->name;
}

bool Component::IsActiveAndEnabled() const {
    return _enabled && _node && _node->ActiveInHierarchy() && Alive();
}

void Component::SetEnabled(bool on) {
    if (_enabled == on) return;
    _enabled = on;
    if (_node && _node->GetScene()) _node->GetScene()->ComponentEnabledChanged(*this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
    return RoutineScheduler::Instance().Start(*this, std::move(routine));
}

void Component::StopRoutine(const RoutineHandle& handle) {
    handle.Stop();
}

void Component::StopAllRoutines() {
    // Taken out first, so the loop walks a local list whatever stopping a routine does to
    // _routines.
    auto routines = std::move(_routines);
    _routines.clear();
    for (auto& r : routines) r->Stop();
}
