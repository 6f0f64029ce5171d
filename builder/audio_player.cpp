// The builder's placement sound.
#include "builder/audio_player.h"

#include "engine/scene/scene.h"

namespace Bravik {

// Placement sounds go through one shared player, claimed in Awake; a request without a clip name
// ends early.
Ref<AudioPlayer> AudioPlayer::instance;

void AudioPlayer::Reflect(FieldVisitor& v) {
    v.Field("placementSound", placementSound);
    v.Field("audioSource", audioSource);
}

void AudioPlayer::Awake() {
    if (!instance)
        instance = Ref<AudioPlayer>(this);
    else if (instance.Get() != this)
        Node().GetScene()->Destroy(&Node());
}

void AudioPlayer::PlayPlacementSound() {
    if (placementSound.empty()) return;
    audioSource->PlayOneShot(placementSound);
}

}  // namespace Bravik
