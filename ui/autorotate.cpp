// The constant spin of a node.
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
    // Frames of one length turn by one step: it is worked out again only when that changes.
    Vec3 turn = rotationSpeed * Time::DeltaTime();
    if (!(turn == _turn)) {
        _turn = turn;
        _step = Quat::Euler(turn);
    }
    Transform& t = Trans();
    if (localSpace) {
        // A product of unit rotations keeps its length to within rounding, so the spin
        // brings it back to length once in a while instead of every frame.
        constexpr int NormaliseEvery = 64;
        Quat q = t.LocalRotation() * _step;
        if (++_sinceNormalised >= NormaliseEvery) {
            q = q.Normalized();
            _sinceNormalised = 0;
        }
        t.SetLocalRotationUnit(q);
    } else
        t.SetRotation(t.Rotation() * _step);
}
