// The debug mover.
#include "builder/test_scene.h"

#include "engine/input/input.h"
#include "engine/scene/scene_node.h"
#include "engine/time/frame_clock.h"

// Slides the node by the movement axes; the time scale multiplies both, so 0 holds it still.
void TestScene::Update() {
    float s = Time::TimeScale();
    GetTransform().Translate(
        {Input::GetAxis("Horizontal") * s / 100, 0, Input::GetAxis("Vertical") * s / 100},
        Space::Self);
}
