// The map camera: hovers over the courier at its own fixed height.
#pragma once

#include "core/tessel/singleton_mono.h"

namespace Logic {

class MapCamera final : public SingletonMono<MapCamera> {
    TARVO_COMPONENT("Logic::MapCamera")
public:
    // Height and rotation stay as the scene set them, so the map keeps its scale.
    void FixedUpdate() override;
    // Once more before drawing, so the map follows a courier moved while the clock
    // stands still (the reset under a level's intro panel).
    void LateUpdate() override { FixedUpdate(); }
};

}  // namespace Logic
