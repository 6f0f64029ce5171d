// The audio module and the registration of the audio components.
#include "engine/audio/audio_module.h"

#include "engine/audio/audio_source.h"
#include "engine/scene/component_registry.h"

namespace {
// Ties the audio backend to the frame loop. The constructor falls back to a headless backend,
// turns sample decoding off for it and makes the new module current; BeginFrame then passes on the
// clock, and unloading a scene silences everything.
AudioModule* gCurrent = nullptr;
uint64_t gGenerations = 0;
}  // namespace

AudioModule::AudioModule(std::unique_ptr<AudioBackend> backend, std::string soundsDirectory)
    : _backend(std::move(backend)),
      _clips(std::move(soundsDirectory)),
      _generation(++gGenerations) {
    if (!_backend) {
        auto headless = std::make_unique<HeadlessAudioBackend>();
        _headless = headless.get();
        _backend = std::move(headless);
    } else {
        _headless = dynamic_cast<HeadlessAudioBackend*>(_backend.get());
    }
    // Nothing will hear the samples: the clips' lengths are enough.
    _clips.decodeSamples = _headless == nullptr;
    gCurrent = this;
}

AudioModule::~AudioModule() {
    // A newer module may have taken over already; destroying the older one must not unset it.
    if (gCurrent == this) gCurrent = nullptr;
}

AudioModule* AudioModule::Current() {
    return gCurrent;
}

void AudioModule::BeginFrame() {
    _backend->Update(Time::UnscaledTime());
}

void AudioModule::SceneUnloading(Scene&) {
    _backend->StopAll();
}

void RegisterAudioComponents() {
    ComponentRegistry::Register<AudioSource>();
}
