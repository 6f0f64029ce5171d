// Flies one coin picture: a hop to a random point above and beside its start, a
// short pause, then the flight to the target; the coin then destroys itself.
#pragma once

#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/scene_node.h"

class UICurrencyCollect final : public Component {
    TARVO_COMPONENT("UICurrencyCollect")
public:
    float t1 = 0.6f;  // seconds of the hop (the coin effect sets it)
    float t2 = 0.2f;  // seconds of the flight to the target (the coin effect sets it)
    Vec3 _startPos1;  // world position when the flight was built
    Vec3 _endPos;     // the target's world position then
    std::vector<Vec3> _v_middle = std::vector<Vec3>(1);  // the hop's waypoint
    std::vector<Vec3> _v_end = std::vector<Vec3>(1);     // the flight's waypoint

    void Reflect(FieldVisitor& v) override;

    // The hop takes 0.2 x mTime seconds and the flight 0.4 x mTime.
    void SetFlyParam(float mTime);
    // Builds and starts this coin's flight to `target`.
    void InitAnimation(Transform& target);
};
