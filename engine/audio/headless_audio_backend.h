// Audio without a device: sources play, end and loop on the frame clock, and
// every call is recorded so tests can check what was played where.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/audio/audio_backend.h"

struct AudioCallRecord {
    std::string_view source;  // the source's label (node path), kept by the backend
    std::string call;         // "Play", "PlayOneShot", "Stop", "Pause", "UnPause", "SetVolume"
    std::string clip;         // the clip played; for the other calls the source's own clip, if any
    double time = 0;          // frame clock seconds (unscaled) when the call was made
    bool loop = false;
    float volume = 1;
};

class HeadlessAudioBackend final : public AudioBackend {
public:
    HeadlessAudioBackend();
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

    // The calls so far, oldest first; past MaxCalls the oldest half is dropped.
    static constexpr size_t MaxCalls = 8192;
    const std::vector<AudioCallRecord>& Calls() const { return _calls; }
    std::vector<AudioCallRecord> CallsOn(std::string_view label) const;
    void ClearCalls() { _calls.clear(); }
    // Names of the clips sounding on the source labelled `label` (paused ones
    // included): its own clip first, then the one-shots in start order.
    std::vector<std::string> Sounding(std::string_view label) const;
    double Now() const { return _now; }

private:
    struct Voice {
        std::shared_ptr<const AudioClip> clip;
        double position = 0;  // seconds into the clip
        bool loop = false;
        bool paused = false;
    };
    struct Source {
        std::string_view label;  // one of _labels
        std::optional<Voice> own;
        std::vector<Voice> shots;
    };

    Source* Find(AudioSourceId id);
    const Source* Find(AudioSourceId id) const;
    static const AudioClip* OwnClip(const Source& s);
    void Record(const Source& s, const char* call, const AudioClip* clip, bool loop, float volume);

    std::map<AudioSourceId, Source> _sources;
    // Every label a source had, once each: records name their source without a copy, and
    // outlive it.
    std::deque<std::string> _labels;
    std::vector<AudioCallRecord> _calls;
    AudioSourceId _nextId = 1;
    double _now = 0;
};
