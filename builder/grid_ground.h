// Keeps the ground (a plane with its collider, 10 x 10 units at scale 1) under the whole
// grid and a margin around it, whatever size the grid takes (--grid, a kept town).
#pragma once

#include "builder/placement_manager.h"
#include "engine/scene/component.h"

class GridGround : public Component {
    TARVO_COMPONENT("GridGround")
public:
    Ref<PlacementManager> placementManager;
    float margin = 5;  // cells of ground beyond the grid on every side

    void Reflect(FieldVisitor& v) override;
    void Start() override { Fit(); }
    void LateUpdate() override { Fit(); }

private:
    void Fit();
    int _width = -1, _height = -1;  // the grid size fitted last
};
