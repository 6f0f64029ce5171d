// The audio manager on the recording backend: the stored sound switch, clips by
// name replacing a source's clip, one-shots over it, and the rules' sound hooks.
#include "ui/audio_manager.h"

#include "engine/scene/scene_loader.h"
#include "logic/presentation_hooks.h"
#include "tests/ui/presentation_fixture.h"

namespace PresentationTest {
namespace {

using Audio = PresentationFixture;

// Each case sets up the store first and only then makes the manager, then sends one request down
// each playing path: music, effect, UI, one-shot and interval one-shot. A silent case must leave
// no play call at all.
TEST_F(Audio, TheStoredSoundSwitchSilencesEverySound) {
    struct Case {
        const char* stored;  // nullptr: never stored
        bool playing;
    };
    // An absent key counts as on, and so does 2, while 0 and -1 both mean off: the switch is a
    // test for a positive number, not for exactly 1.
    const Case cases[] = {{nullptr, true}, {"1", true}, {"2", true}, {"0", false}, {"-1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        // A fresh scene gives each case its own manager. The recorded calls go too, or the plays
        // of the first three cases would still be there when the "0" case expects none.
        engine.ResetScene();
        backend.ClearCalls();
        if (c.stored)
            store->SetInt(AudioManager::SoundOnKey, std::stoi(c.stored));
        else
            store->DeleteKey(AudioManager::SoundOnKey);
        AudioManager* manager = MakeAudio();
        Frames(1);
        EXPECT_EQ(manager->soundOn, c.playing);

        manager->PlayBgMusic("music1");
        manager->PlayEffectSound("win");
        manager->PlayUISound("coin");
        manager->PlaySoundOnce(audio.Clips().Get("lose"));
        manager->PlaySoundWithInterval(audio.Clips().Get("lose"));
        // The interval request is only looked at in an update, so without this frame the missing
        // second "lose" would prove nothing.
        Frames(1);
        if (c.playing) {
            EXPECT_EQ(Sounding("Music"), std::vector<std::string>{"music1"});
            EXPECT_EQ(Sounding("UI"), std::vector<std::string>{"coin"});
            // The interval one-shot is skipped: the effect source is busy with "win".
            EXPECT_EQ(Sounding("Effects"), (std::vector<std::string>{"win", "lose"}));
        } else {
            EXPECT_EQ(PlayCalls(), 0);
        }
    }
    // Nothing in the program writes the switches.
    EXPECT_FALSE(store->HasKey(AudioManager::MusicOnKey));
}

// The effect source is followed through three states: a looping clip, a one-shot laid over that
// loop, and a named clip that takes the source over.
TEST_F(Audio, ANamedClipReplacesTheSourcesClipLoopIncluded) {
    AudioManager* manager = MakeAudio();
    Frames(1);
    manager->PlayEffectSound("moto", true);
    Frames(30);  // the 0.25 s clip keeps looping
    EXPECT_EQ(Sounding("Effects"), std::vector<std::string>{"moto"});

    // A one-shot leaves the loop alone.
    manager->PlaySoundOnce(audio.Clips().Get("coin"));
    EXPECT_EQ(Sounding("Effects"), (std::vector<std::string>{"moto", "coin"}));
    // Long enough for "coin" to end. "moto" is still heard because the one-shot changed neither
    // the source's clip nor its loop flag.
    Frames(40);
    EXPECT_EQ(Sounding("Effects"), std::vector<std::string>{"moto"});

    // A named clip on the same source ends it, and does not loop itself.
    manager->PlayEffectSound("coin");
    EXPECT_EQ(Sounding("Effects"), std::vector<std::string>{"coin"});
    // "moto" left the source looping, so a play without the loop argument has to clear the flag;
    // otherwise "coin" would still sound after the 31 frames below.
    EXPECT_FALSE(manager->effectSource->loop);
    Frames(31);
    EXPECT_TRUE(Sounding("Effects").empty());

    // Unknown names are ignored without a word.
    manager->PlayEffectSound("Coin");
    // The source is already silent here, so any sound below could only come from these calls.
    // "Coin" finds nothing although "coin" exists: names match by case.
    manager->PlayUISound("");
    EXPECT_TRUE(Sounding("Effects").empty());
    EXPECT_TRUE(Sounding("UI").empty());
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);
}

TEST_F(Audio, TheFirstOfTwoClipsWithOneNameIsUsed) {
    AudioManager* manager = MakeAudio();
    auto first = audiotest::Tone("coin", 0.1f);
    auto second = audiotest::Tone("coin", 2.0f);
    // "win" stands in front so that the match is by name and not simply the first entry. The two
    // tones are separate objects, which lets the pointer comparison below tell them apart.
    manager->clips = {audio.Clips().Get("win"), first, second};
    // Repeated because the choice must not depend on the clip the source already holds from the
    // call before.
    for (int i = 0; i < 3; ++i) {
        manager->PlayUISound("coin");
        EXPECT_EQ(manager->uiSource->Clip(), first);
    }
}

TEST_F(Audio, AnIntervalOneShotWaitsForTheNextUpdateAndAQuietSource) {
    AudioManager* manager = MakeAudio();
    Frames(1);
    auto lose = audio.Clips().Get("lose");
    manager->PlaySoundWithInterval(lose);
    EXPECT_TRUE(Sounding("Effects").empty());  // not at the call
    Frames(1);
    EXPECT_EQ(Sounding("Effects"), std::vector<std::string>{"lose"});
    // The source plays: the next one is skipped, not delayed.
    manager->PlaySoundWithInterval(lose);
    // Time for the first "lose" to end. A request that was kept waiting would have found a quiet
    // source within these frames.
    Frames(60);
    EXPECT_TRUE(Sounding("Effects").empty());
    // Silence alone can't tell a dropped request from one played late and already over, so the
    // backend's one-shot calls are counted as well.
    int oneShots = 0;
    for (const auto& c : backend.CallsOn("/Audio/Effects")) oneShots += c.call == "PlayOneShot";
    EXPECT_EQ(oneShots, 1);
}

// Pausing the music alone differs from PauseAll and ResumeAll: here resuming issues a new Play,
// there an UnPause.
TEST_F(Audio, MusicPausesAndResumesFromTheStart) {
    AudioManager* manager = MakeAudio();
    Frames(1);
    manager->PlayBgMusic("music2");
    EXPECT_TRUE(manager->backgroundMusic->loop);
    manager->PauseMusic();
    EXPECT_FALSE(manager->backgroundMusic->IsPlaying());
    manager->ResumeMusic();
    EXPECT_TRUE(manager->backgroundMusic->IsPlaying());
    auto calls = backend.CallsOn("/Audio/Music");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().call, "Play");  // a fresh start, not an un-pause
    EXPECT_EQ(calls.back().clip, "music2");
    // Stopping effects must touch the effect source only, so the music keeps playing.
    manager->StopEffectSound();
    EXPECT_TRUE(manager->backgroundMusic->IsPlaying());
}

TEST_F(Audio, SwitchingSoundsOffLastsForTheRunOnly) {
    AudioManager* manager = MakeAudio();
    Frames(1);
    // The two arguments are opposite in both calls of this test, so the results show that the
    // first one decides whether music may play.
    manager->SetSoundsOnOff(false, true);
    manager->PlayBgMusic("music1");
    EXPECT_TRUE(Sounding("Music").empty());
    EXPECT_FALSE(store->HasKey(AudioManager::SoundOnKey));
    manager->SetSoundsOnOff(true, false);
    manager->PlayBgMusic("music1");
    EXPECT_EQ(Sounding("Music"), std::vector<std::string>{"music1"});
}

// The music switch silences the music source alone: switched off it stops the
// music at once and keeps later music quiet; switched on it starts the music last
// asked for. A stored "is_music_on" of 0 holds from the start.
TEST_F(Audio, TheMusicSwitchStopsTheMusicSourceAndStartsItAgain) {
    AudioManager* manager = MakeAudio();
    Frames(1);
    manager->PlayBgMusic("music2");
    manager->PlayEffectSound("coin");
    manager->SetMusicOn(false);
    EXPECT_FALSE(manager->backgroundMusic->IsPlaying());
    EXPECT_EQ(Sounding("Effects"), std::vector<std::string>{"coin"});
    // Refused for now but remembered: switching back on starts "music1", not the "music2" that was
    // stopped, and with its loop flag set.
    manager->PlayBgMusic("music1");
    EXPECT_TRUE(Sounding("Music").empty());
    manager->SetMusicOn(true);
    EXPECT_EQ(Sounding("Music"), std::vector<std::string>{"music1"});
    EXPECT_TRUE(manager->backgroundMusic->loop);

    store->SetInt(AudioManager::MusicOnKey, 0);
    // Run again by hand to read the stored switch. Unlike SetMusicOn(false), this leaves the music
    // already playing alone and only refuses later requests, so "music1" goes on below.
    manager->OnInit();
    EXPECT_FALSE(manager->musicOn);
    manager->PlayBgMusic("music2");
    EXPECT_EQ(Sounding("Music"), std::vector<std::string>{"music1"});  // unchanged
}

TEST_F(Audio, PausingHoldsEverySourceAndResumingGoesOn) {
    AudioManager* manager = MakeAudio();
    Frames(1);
    manager->PlayBgMusic("music1");
    manager->PlayEffectSound("moto", true);
    manager->PauseAll();
    EXPECT_FALSE(manager->backgroundMusic->IsPlaying());
    EXPECT_FALSE(manager->effectSource->IsPlaying());
    // Far longer than the "moto" clip, yet both sources must still be there to resume, as paused
    // time does not use up a sound.
    Frames(120);
    manager->ResumeAll();
    EXPECT_EQ(Sounding("Music"), std::vector<std::string>{"music1"});
    EXPECT_EQ(Sounding("Effects"), std::vector<std::string>{"moto"});
    // UnPause, not Play, so the music goes on from where it was held.
    EXPECT_EQ(backend.CallsOn("/Audio/Music").back().call, "UnPause");
}

// The game rules know only the hooks. The enum value picks the manager's source and the last
// argument sets its loop flag.
TEST_F(Audio, TheRulesSoundsReachTheManagersSources) {
    MakeAudio();
    Frames(1);
    auto& hooks = Logic::PresentationHooks::Ins();
    hooks.PlaySoundByName("music1", Logic::GameAudioSource::BackgroundMusic, true);
    hooks.PlaySoundByName("lose", Logic::GameAudioSource::EffectSource, false);
    hooks.PlayUISound("coin");
    EXPECT_EQ(Sounding("Music"), std::vector<std::string>{"music1"});
    EXPECT_TRUE(AudioManager::Ins->backgroundMusic->loop);
    EXPECT_EQ(Sounding("Effects"), std::vector<std::string>{"lose"});
    EXPECT_EQ(Sounding("UI"), std::vector<std::string>{"coin"});
}

TEST_F(Audio, ASceneNamesTheClipsAndSources) {
    // The manager sits on the parent and names its sources by path, although those nodes are its
    // own children, so the loader can only link them once the children exist. Clips are given by
    // name and keep their listed order.
    const char* scene = R"({"nodes": [{"name": "Audio",
        "components": [{"type": "AudioManager", "fields": {"clips": ["win", "moto"],
            "uiSource": {"node": "/Audio/UI", "type": "AudioSource"},
            "backgroundMusic": {"node": "/Audio/Music", "type": "AudioSource"},
            "effectSource": {"node": "/Audio/Effects", "type": "AudioSource"}}}],
        "children": [
            {"name": "UI", "components": [{"type": "AudioSource", "fields": {"playOnAwake": false}}]},
            {"name": "Music", "components": [{"type": "AudioSource", "fields": {"playOnAwake": false}}]},
            {"name": "Effects", "components": [{"type": "AudioSource", "fields": {"playOnAwake": false}}]}]}]})";
    ASSERT_TRUE(SceneLoader::LoadText(scene, "audio.json", dir.Path(), S()));
    // Read before any frame has run: loading alone must have set the instance.
    AudioManager& manager = *AudioManager::Ins;
    ASSERT_EQ(manager.clips.size(), 2u);
    EXPECT_EQ(manager.clips[0]->name, "win");
    EXPECT_EQ(manager.clips[1]->name, "moto");
    Frames(1);
    manager.PlayEffectSound("moto", true);
    EXPECT_EQ(Sounding("Effects"), std::vector<std::string>{"moto"});
}

}  // namespace
}  // namespace PresentationTest
