#include "ui/autorotate.h"

#include "engine/time/frame_clock.h"

void Autorotate::Reflect(FieldVisitor& v) {
    v.Field("rotationSpeed", rotationSpeed);
    v.Field("localSpace", localSpace);
}

void Autorotate::Awake() {
    _trans = GetTransform();
}

// The step goes on the right, so in both spaces the turn is about the node's own axes.
void Autorotate::Update() {
    Quat delta = Quat::Euler(rotationSpeed * Time::DeltaTime());
    Transform& t = Trans();
    if (localSpace)
        t.SetLocalRotation(t.LocalRotation() * delta);
    else
        t.SetRotation(t.Rotation() * delta);
}
