// A stand-alone debug mover: shifts its node along its own axes with the movement axes,
// a hundredth of a unit per frame at full deflection and normal time scale.
#pragma once

#include "engine/scene/component.h"

class TestScene : public Component {
    TARVO_COMPONENT("TestScene")
public:
    void Update() override;
};
