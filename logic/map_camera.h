// The map camera: hovers over the courier at its own fixed height.
#pragma once

#include "core/tessel/singleton_mono.h"

namespace Logic {

class MapCamera final : public SingletonMono<MapCamera> {
    TARVO_COMPONENT("Logic::MapCamera")
public:
    // Height and rotation stay as the scene set them, so the map keeps its scale.
    void FixedUpdate() override;
};

}  // namespace Logic
