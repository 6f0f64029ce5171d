// The seam between audio sources and a sound device: the mixer backend plays,
// the headless backend keeps time and records.
#pragma once

#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"

using AudioSourceId = int;

// One source has one clip of its own (Play replaces it) plus any number of
// one-shots that overlap it. Stop and Pause act on all of them.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // `label` names the source in records and messages (its node path).
    virtual AudioSourceId CreateSource(const std::string& label) = 0;
    virtual void DestroySource(AudioSourceId id) = 0;

    // Starts `clip` from its beginning as the source's own clip, replacing the last one.
    virtual void Play(AudioSourceId id, std::shared_ptr<const AudioClip> clip, bool loop,
                      float volume) = 0;
    virtual void PlayOneShot(AudioSourceId id, std::shared_ptr<const AudioClip> clip,
                             float volume) = 0;
    virtual void Stop(AudioSourceId id) = 0;
    virtual void Pause(AudioSourceId id) = 0;
    virtual void UnPause(AudioSourceId id) = 0;
    // Volume of the source's own clip from now on, 0..1.
    virtual void SetVolume(AudioSourceId id, float volume) = 0;
    // True while the source's clip or one of its one-shots sounds (not while paused).
    virtual bool IsPlaying(AudioSourceId id) const = 0;

    // Once a frame, with the frame clock's unscaled time in seconds.
    virtual void Update(double now) = 0;
    virtual void StopAll() = 0;
};
