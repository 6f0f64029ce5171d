// The follow camera's catch-up step.
#include "ui/camera_follow.h"

#include <algorithm>

#include "engine/time/frame_clock.h"
#include "ui/scene_lookup.h"
#include "ui/widget_hooks.h"

void CameraFollow::Reflect(FieldVisitor& v) {
    v.Field("target", target);
    v.Field("speed", speed);
    v.Field("offset", offset);
}

void CameraFollow::Awake() {
    SingletonMono<CameraFollow>::Awake();
    InstallWidgetHooks();
}

void CameraFollow::Start() {
    target = FindNamed(Node(), "Player").GetTransform();
    offset = GetTransform().Position() - target->Position();
}

// The camera only moves; its rotation stays as the scene set it.
void CameraFollow::FixedUpdate() {
    float t = std::clamp(speed * Time::DeltaTime(), 0.0f, 1.0f);
    Transform& self = GetTransform();
    Vec3 position = self.Position();
    self.SetPosition(position + ((target->Position() + offset) - position) * t);
}
