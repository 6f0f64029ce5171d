// Showing and hiding nodes by scale.
#include "core/util/node_extension.h"

namespace NodeExtension {

void SetHide(SceneNode& x) {
    SetHide(x.GetTransform());
}
void SetHide(Transform& x) {
    x.SetLocalScale(Vec3::Zero());
}
void SetShow(SceneNode& x) {
    SetShow(x.GetTransform());
}
// Writes a fixed scale of one; SetHide keeps no record of the earlier scale, so a node sized
// differently needs its own scale set again after showing.
void SetShow(Transform& x) {
    x.SetLocalScale(Vec3::One());
}
void SetShowState(SceneNode& x, bool state) {
    SetShowState(x.GetTransform(), state);
}
void SetShowState(Transform& x, bool state) {
    if (state)
        SetShow(x);
    else
        SetHide(x);
}

}  // namespace NodeExtension
