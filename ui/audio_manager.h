// The delivery game's sounds and music: clips by name on three sources, silenced
// by the stored sound switch.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/tessel/singleton_mono.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"

class AudioManager final : public SingletonMono<AudioManager> {
    TARVO_COMPONENT("AudioManager")
public:
    static constexpr const char* SoundOnKey = "is_sound_on";
    static constexpr const char* MusicOnKey = "is_music_on";

    // Every clip the game plays by name, searched in order. Scenes list clip
    // names, which are resolved through the audio module when the manager wakes;
    // code may fill the list directly.
    std::vector<std::shared_ptr<const AudioClip>> clips;
    Ref<AudioSource> uiSource;
    Ref<AudioSource> backgroundMusic;
    Ref<AudioSource> effectSource;
    bool soundOn = true;  // false: nothing plays by name or once
    bool musicOn = true;  // false: the music source stays silent

    void Reflect(FieldVisitor& v) override;
    void Awake() override;
    void Start() override;

    // Reads the stored switches.
    void OnInit();

    // Replaces whatever `src` played with the first clip called `clipName`; an
    // unknown name does nothing.
    void PlaySoundByName(const std::string& clipName, const Ref<AudioSource>& src,
                         bool isLoop = false);
    void PlayUISound(const std::string& clipName);
    void PlayEffectSound(const std::string& clipName, bool isLoop = false);
    void PlayBgMusic(const std::string& clipName, bool isLoop = true);
    // A one-shot over the effect source's own clip.
    void PlaySoundOnce(std::shared_ptr<const AudioClip> audio);
    // A one-shot on the effect source at the next tween update, skipped while that
    // source plays; the sequence then idles for a second.
    void PlaySoundWithInterval(std::shared_ptr<const AudioClip> audio);
    void PauseMusic();
    // Starts the music source's clip again (from its beginning).
    void ResumeMusic();
    void StopEffectSound();
    // For this run only; `musicOn` is not read.
    void SetSoundsOnOff(bool soundOn, bool musicOn);
    // The switches as the settings panel turns them: off stops what the switch
    // covers at once; music switched on again starts the music last asked for.
    void SetSoundOn(bool on);
    void SetMusicOn(bool on);
    // Every source holds (the game is paused) or goes on where it stood.
    void PauseAll();
    void ResumeAll();

private:
    std::vector<std::string> _clipNames;
    std::string _musicClip;  // the music asked for last, kept while music is off
    bool _musicLoop = true;
};
