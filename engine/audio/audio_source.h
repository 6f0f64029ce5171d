// A sound emitter on a node: one clip of its own (looping or not) and any number
// of overlapping one-shots, played through the running audio module.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/audio_backend.h"
#include "engine/scene/component.h"

class AudioSource final : public Component {
    TARVO_COMPONENT("AudioSource")
public:
    std::string clip;         // clip name, played from assets/sounds/<clip>.wav|.ogg
    bool loop = false;        // read when the clip starts
    bool playOnAwake = true;  // start the clip whenever the source is enabled
    float volume = 1;         // 0..1, also scales one-shots

    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void LateUpdate() override;

    // Starts `clip` from its beginning, replacing what the source played (its
    // one-shots go on). Does nothing without a clip.
    void Play();
    // Ends the clip and every one-shot.
    void Stop();
    void Pause();
    void UnPause();
    // True while the clip or a one-shot sounds; false while paused.
    bool IsPlaying() const;
    // Plays `clipName` once over whatever the source plays; `volumeScale` times `volume`.
    void PlayOneShot(const std::string& clipName, float volumeScale = 1);
    void PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale = 1);

    // Sets `clip` to a clip made by code or fetched, which need not be a file.
    void SetClip(std::shared_ptr<const AudioClip> audio);
    // The clip `clip` names, or nullptr.
    std::shared_ptr<const AudioClip> Clip() const;

private:
    // The backend of the running audio module with this source's id in it, or
    // nullptr when no module runs.
    AudioBackend* Backend();
    // The same, without creating the source: nullptr if it never reached this module.
    AudioBackend* LiveBackend() const;

    AudioBackend* _backend = nullptr;
    uint64_t _generation = 0;
    AudioSourceId _id = 0;
    float _appliedVolume = 1;
    std::shared_ptr<const AudioClip> _setClip;
};
