// Audio on the sound device through SDL2_mixer: a channel per source for its own
// clip, pooled channels for one-shots; installs the OGG/MP3 decoder while open.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_backend.h"

class MixerAudioBackend final : public AudioBackend {
public:
    // Opens the default sound device. When that fails (no sound card), opens
    // SDL's "dummy" driver instead, which mixes into nothing at the device's
    // pace. nullptr with `error` set when neither opens or a mixer is already open.
    static std::unique_ptr<MixerAudioBackend> Open(std::string* error = nullptr);
    ~MixerAudioBackend() override;
    MixerAudioBackend(const MixerAudioBackend&) = delete;

    const std::string& DriverName() const { return _driver; }
    bool UsesFallbackDriver() const { return _fallback; }
    int Frequency() const { return _frequency; }
    int OutputChannels() const { return _outputChannels; }
    // Mixer channels now holding a clip (playing or paused).
    int ChannelsInUse() const;

    AudioSourceId CreateSource(const std::string& label) override;
    void DestroySource(AudioSourceId id) override;
    void Play(AudioSourceId id, std::shared_ptr<const AudioClip> clip, bool loop,
              float volume) override;
    void PlayOneShot(AudioSourceId id, std::shared_ptr<const AudioClip> clip,
                     float volume) override;
    void Stop(AudioSourceId id) override;
    void Pause(AudioSourceId id) override;
    void UnPause(AudioSourceId id) override;
    void SetVolume(AudioSourceId id, float volume) override;
    bool IsPlaying(AudioSourceId id) const override;
    void Update(double now) override;
    void StopAll() override;

private:
    struct Chunk;
    struct Source {
        std::string label;
        int own = -1;  // channel of the source's own clip, kept once taken
        std::vector<int> shots;
    };

    MixerAudioBackend() = default;
    // The clip converted to the device format, made once per clip.
    Chunk* ChunkFor(const std::shared_ptr<const AudioClip>& clip);
    int TakeChannel();
    void GiveBack(int channel);
    void StartOn(int channel, const std::shared_ptr<const AudioClip>& clip, bool loop, float volume,
                 const Source& s);

    std::string _driver;
    bool _fallback = false;
    int _frequency = 0;
    int _outputChannels = 0;
    int _allocated = 0;
    std::vector<int> _freeChannels;
    std::map<AudioSourceId, Source> _sources;
    std::map<const AudioClip*, std::unique_ptr<Chunk>> _chunks;
    AudioSourceId _nextId = 1;
};
