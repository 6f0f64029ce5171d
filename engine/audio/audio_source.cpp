// Audio sources: the component side of playing clips through the audio module.
#include "engine/audio/audio_source.h"

#include <algorithm>

#include "engine/audio/audio_module.h"
#include "engine/scene/scene_node.h"

namespace {
float Unit(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
}  // namespace

void AudioSource::Reflect(FieldVisitor& v) {
    v.Field("clip", clip);
    v.Field("loop", loop);
    v.Field("playOnAwake", playOnAwake);
    v.Field("volume", volume);
}

AudioBackend* AudioSource::Backend() {
    AudioModule* module = AudioModule::Current();
    if (!module) return nullptr;
    // A new backend can be allocated at the address of a destroyed one, so the generation is
    // compared too. If either differs, the stored id means nothing here and a new source is
    // created.
    if (_backend != &module->Backend() || _generation != module->Generation()) {
        _backend = &module->Backend();
        _generation = module->Generation();
        _id = _backend->CreateSource(Node().Path());
    }
    return _backend;
}

// The cached pointer may outlive its backend, so it is compared with the running module's backend
// and returned only on a match, never followed first.
AudioBackend* AudioSource::LiveBackend() const {
    AudioModule* module = AudioModule::Current();
    if (!module || _backend != &module->Backend() || _generation != module->Generation())
        return nullptr;
    return _backend;
}

void AudioSource::OnEnable() {
    // The source exists in the backend from the start, not from the first sound in the
    // middle of a frame.
    Backend();
    if (playOnAwake && !clip.empty()) Play();
}

void AudioSource::OnDisable() {
    // LiveBackend keeps a disable from creating a source just to stop it.
    if (AudioBackend* b = LiveBackend()) b->Stop(_id);
}

void AudioSource::OnDestroy() {
    if (AudioBackend* b = LiveBackend()) b->DestroySource(_id);
    _backend = nullptr;
}

void AudioSource::LateUpdate() {
    // `volume` is a plain public field, so changes to it are noticed by comparing here once a
    // frame.
    if (volume == _appliedVolume) return;
    _appliedVolume = volume;
    if (AudioBackend* b = LiveBackend()) b->SetVolume(_id, Unit(volume));
}

void AudioSource::Play() {
    // The clip is resolved first: a name that yields nothing leaves the current sound running.
    auto audio = Clip();
    if (!audio) return;
    AudioBackend* b = Backend();
    if (!b) return;
    // Play passes the volume itself, so the next LateUpdate must not send it again.
    _appliedVolume = volume;
    b->Play(_id, std::move(audio), loop, Unit(volume));
}

void AudioSource::Stop() {
    if (AudioBackend* b = Backend()) b->Stop(_id);
}

void AudioSource::Pause() {
    if (AudioBackend* b = Backend()) b->Pause(_id);
}

void AudioSource::UnPause() {
    if (AudioBackend* b = Backend()) b->UnPause(_id);
}

bool AudioSource::IsPlaying() const {
    AudioBackend* b = LiveBackend();
    return b && b->IsPlaying(_id);
}

void AudioSource::PlayOneShot(const std::string& clipName, float volumeScale) {
    AudioModule* module = AudioModule::Current();
    if (!module || clipName.empty()) return;
    PlayOneShot(module->Clips().Get(clipName), volumeScale);
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale) {
    if (!oneShot) return;
    // The product is clamped, not each factor: volume 0.5 with scale 3 gives 1.5 and plays at 1.
    if (AudioBackend* b = Backend())
        b->PlayOneShot(_id, std::move(oneShot), Unit(volume * volumeScale));
}

void AudioSource::SetClip(std::shared_ptr<const AudioClip> audio) {
    _setClip = std::move(audio);
    // A null clip empties the name, which makes Clip() return nullptr.
    clip = _setClip ? _setClip->name : std::string();
}

std::shared_ptr<const AudioClip> AudioSource::Clip() const {
    if (clip.empty()) return nullptr;
    // The set clip counts only while `clip` still names it; after another name is assigned, the
    // module's clips are asked.
    if (_setClip && _setClip->name == clip) return _setClip;
    AudioModule* module = AudioModule::Current();
    return module ? module->Clips().Get(clip) : nullptr;
}
