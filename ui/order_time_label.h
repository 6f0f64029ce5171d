// The open order's true seconds left as a number beside its bar over the motorbike.
#pragma once

#include "engine/scene/component.h"

class OrderTimeLabel final : public Component {
    TARVO_COMPONENT("OrderTimeLabel")
public:
    void Update() override;

private:
    int _shown = -1;  // the whole seconds on the label
};
