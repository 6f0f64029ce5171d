// Keeps a world-space panel (the order bar over the motorbike) wholly on the screen: when the
// camera's lead puts the bike near an edge, the panel slides along the screen back inside.
#pragma once

#include <cmath>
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
    // The least box around points added to it (x and y only).
    struct Box {
        float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
        void Add(Vec3 p);
        bool Empty() const { return minX > maxX; }
    };

    Vec3 _home;    // the local position the scene gave the panel
    Vec3 _placed;  // the local position the last slide left it at
    bool _slid = false;
    // The box around the panel and its parts in the panel's own plane (its local x and y).
    // The parts keep their sizes, so it is measured again only now and then, for a panel
    // whose parts are laid out anew.
    static constexpr int RemeasureFrames = 30;
    Box _box;
    int _boxAge = 0;
    std::vector<RectTransform*> _parts;  // reused when measuring

    void MeasureBox();
};
