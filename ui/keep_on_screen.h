// Keeps a world-space panel (the order bar over the motorbike) wholly on the screen: when the
// camera's lead puts the bike near an edge, the panel slides along the screen back inside.
#pragma once

#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/scene_node.h"

class RectTransform;

class KeepOnScreen final : public Component {
    TARVO_COMPONENT("KeepOnScreen")
public:
    float marginPixels = 8;  // the least room left between the panel and the screen's edge

    void Reflect(FieldVisitor& v) override;
    void Start() override;
    // After the camera has moved for the frame, so the panel is placed against this frame's view.
    void LateUpdate() override;

private:
    Vec3 _home;    // the local position the scene gave the panel
    Vec3 _placed;  // the local position the last slide left it at
    bool _slid = false;
    std::vector<RectTransform*> _parts;  // reused each frame
};
