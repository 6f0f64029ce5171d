// The builder's one-clip sound player: the placement sound after a road or a building.
#pragma once

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/scene/component.h"

namespace Bravik {

class AudioPlayer : public Component {
    TARVO_COMPONENT("Bravik::AudioPlayer")
public:
    std::string placementSound;  // clip name; empty plays nothing
    Ref<AudioSource> audioSource;
    static Ref<AudioPlayer> instance;  // the live sound player

    void Reflect(FieldVisitor& v) override;
    // The first player of a scene becomes the instance; any later one removes its node.
    void Awake() override;

    // Plays the placement clip once over whatever the source plays.
    void PlayPlacementSound();
};

}  // namespace Bravik
