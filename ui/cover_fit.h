// Sizes its rectangle to cover its parent's while keeping a picture's proportions (the parts
// beyond the parent fall off the screen): full-screen art that is never stretched, on a wide
// screen or a tall one.
#pragma once

#include "engine/scene/component.h"

class CoverFit final : public Component {
    TARVO_COMPONENT("CoverFit")
public:
    float aspect = 1;  // the picture's width over its height

    void Reflect(FieldVisitor& v) override;
    void Update() override;

    // The size covering `parent` at `aspect`.
    static Vec2 Cover(Vec2 parent, float aspect);
};
