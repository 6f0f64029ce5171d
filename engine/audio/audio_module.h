// The audio service of the frame loop: owns the backend (headless unless the app
// gives a device backend) and the clips by name, and moves the backend's clock.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/app/engine.h"
#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clips.h"
#include "engine/audio/headless_audio_backend.h"

class AudioModule final : public EngineModule {
public:
    explicit AudioModule(std::unique_ptr<AudioBackend> backend = nullptr,
                         std::string soundsDirectory = AudioClips::DefaultDirectory());
    ~AudioModule() override;
    AudioModule(const AudioModule&) = delete;

    // The module sources play through: the one created last, while it lives.
    static AudioModule* Current();

    AudioBackend& Backend() { return *_backend; }
    // The recording backend, or nullptr when a device plays.
    HeadlessAudioBackend* Headless() { return _headless; }
    AudioClips& Clips() { return _clips; }
    // Distinguishes this module from earlier ones, so sources notice a new backend.
    uint64_t Generation() const { return _generation; }

    // Runs first in the frame: sounds end and loop on this frame's clock time.
    void BeginFrame() override;
    void SceneUnloading(Scene&) override;

private:
    std::unique_ptr<AudioBackend> _backend;
    HeadlessAudioBackend* _headless = nullptr;
    AudioClips _clips;
    uint64_t _generation;
};

// Registers AudioSource with the component registry.
void RegisterAudioComponents();
