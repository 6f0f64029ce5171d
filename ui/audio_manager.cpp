// Playing clips by name on the audio manager's sources, and its settings.
#include "ui/audio_manager.h"

#include "engine/audio/audio_module.h"
#include "engine/settings/settings_store.h"
#include "engine/tween/tween.h"
#include "logic/presentation_hooks.h"

// The soundOn value read here holds only until Start, where OnInit replaces it with the stored
// switch.
void AudioManager::Reflect(FieldVisitor& v) {
    v.Field("clips", _clipNames);
    v.Field("uiSource", uiSource);
    v.Field("backgroundMusic", backgroundMusic);
    v.Field("effectSource", effectSource);
    v.Field("soundOn", soundOn);
}

// The rules reach the sounds through their presentation hooks; each hook asks for
// the manager that woke last, as the rules would through Ins.
void AudioManager::Awake() {
    SingletonMono<AudioManager>::Awake();
    // An empty name list leaves clips as code filled it. Otherwise the list is rebuilt in the
    // order of the names, and a name that resolves to no clip is dropped.
    if (!_clipNames.empty()) {
        clips.clear();
        if (AudioModule* audio = AudioModule::Current())
            for (const std::string& name : _clipNames)
                if (auto clip = audio->Clips().Get(name)) clips.push_back(std::move(clip));
    }
    auto& hooks = Logic::PresentationHooks::Ins();
    // Any source other than BackgroundMusic plays on the effect source.
    hooks.playSoundByName = [](const std::string& clip, Logic::GameAudioSource source, bool loop) {
        AudioManager& audio = *Ins;
        audio.PlaySoundByName(clip,
                              source == Logic::GameAudioSource::BackgroundMusic
                                  ? audio.backgroundMusic
                                  : audio.effectSource,
                              loop);
    };
    hooks.playUISound = [](const std::string& clip) { Ins->PlayUISound(clip); };
}

void AudioManager::Start() {
    OnInit();
}

// The sound switch silences everything, music included; the music switch only
// the music.
void AudioManager::OnInit() {
    SettingsStore& settings = SettingsStore::Main();
    // A switch that was never stored reads as 1 and so counts as on; 0 or less is off.
    musicOn = settings.GetInt(MusicOnKey, 1) > 0;
    soundOn = settings.GetInt(SoundOnKey, 1) > 0;
}

void AudioManager::PlaySoundByName(const std::string& clipName, const Ref<AudioSource>& src,
                                   bool isLoop) {
    if (!soundOn) return;
    // Music is told by the source it plays on, not by its name, so the hook, PlayBgMusic and a
    // direct call are treated alike.
    bool music = src && src.Get() == backgroundMusic.Get();
    if (music) {
        // Noted before the music switch is checked, so that SetMusicOn(true) can start a track
        // asked for while music was off.
        _musicClip = clipName;
        _musicLoop = isLoop;
        if (!musicOn) return;
    }
    for (const auto& clip : clips) {
        if (!clip || clip->name != clipName) continue;
        AudioSource& source = *src;
        // The source is stopped only once a clip has matched, so an unknown name leaves it playing
        // what it had.
        source.Stop();
        source.loop = isLoop;
        source.SetClip(clip);
        source.Play();
        return;
    }
}

void AudioManager::PlayUISound(const std::string& clipName) {
    PlaySoundByName(clipName, uiSource, false);
}

void AudioManager::PlayEffectSound(const std::string& clipName, bool isLoop) {
    PlaySoundByName(clipName, effectSource, isLoop);
}

void AudioManager::PlayBgMusic(const std::string& clipName, bool isLoop) {
    PlaySoundByName(clipName, backgroundMusic, isLoop);
}

void AudioManager::PlaySoundOnce(std::shared_ptr<const AudioClip> audio) {
    if (!soundOn) return;
    effectSource->PlayOneShot(std::move(audio));
}

void AudioManager::PlaySoundWithInterval(std::shared_ptr<const AudioClip> audio) {
    if (!soundOn) return;
    Ref<AudioManager> self(this);
    // The callback runs after this method has returned, so it keeps its own share of the clip.
    Tweens::Sequence()
        .AppendCallback([self, audio] {
            AudioSource& effects = *self->effectSource;
            if (!effects.IsPlaying()) effects.PlayOneShot(audio);
        })
        .AppendInterval(1.0f);
}

void AudioManager::PauseMusic() {
    backgroundMusic->Pause();
}

void AudioManager::ResumeMusic() {
    backgroundMusic->Play();
}

void AudioManager::StopEffectSound() {
    effectSource->Stop();
}

// The music switch is the settings panel's (SetMusicOn); this one leaves it.
void AudioManager::SetSoundsOnOff(bool on, bool /*musicOn*/) {
    // Only the flag changes: a clip already playing runs on, where SetSoundOn(false) would stop
    // it.
    soundOn = on;
}

void AudioManager::SetSoundOn(bool on) {
    // Set before the replay below, since PlaySoundByName returns at once while soundOn is false.
    soundOn = on;
    if (!on) {
        for (auto* source : {&uiSource, &effectSource, &backgroundMusic})
            if (*source) (*source)->Stop();
    } else if (musicOn && !_musicClip.empty() && backgroundMusic &&
               !backgroundMusic->IsPlaying()) {
        // The call assigns _musicClip and _musicLoop to themselves, which leaves them unchanged.
        PlaySoundByName(_musicClip, backgroundMusic, _musicLoop);
    }
}

void AudioManager::SetMusicOn(bool on) {
    // With sound off, turning music on starts nothing here; SetSoundOn(true) later finds musicOn
    // set and starts the remembered track.
    musicOn = on;
    if (!backgroundMusic) return;
    if (!on)
        backgroundMusic->Stop();
    else if (!_musicClip.empty() && !backgroundMusic->IsPlaying())
        PlaySoundByName(_musicClip, backgroundMusic, _musicLoop);
}

// The switches and the remembered track are left alone, and a source that is not set is skipped.
void AudioManager::PauseAll() {
    for (auto* source : {&uiSource, &effectSource, &backgroundMusic})
        if (*source) (*source)->Pause();
}

void AudioManager::ResumeAll() {
    for (auto* source : {&uiSource, &effectSource, &backgroundMusic})
        if (*source) (*source)->UnPause();
}
