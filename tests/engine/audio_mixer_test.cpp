// The SDL2_mixer backend on SDL's dummy driver: opening (and falling back to it),
// channels per source, overlapping one-shots, loops, pause, the decoder hook.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "engine/app/engine.h"
#include "engine/audio/audio_module.h"
#include "engine/audio/audio_source.h"
#include "engine/log/log.h"
#include "engine/platform/mixer_audio_backend.h"
#include "tests/engine/audio_test_util.h"

using namespace audiotest;

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // The old value is copied into a string because setenv may invalidate the pointer getenv
    // returned. An unset variable leaves `_old` empty, which the destructor tells apart from a
    // variable set to an empty string.
    ScopedEnv(const char* name, const char* value) : _name(name) {
        if (const char* old = std::getenv(name)) _old = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (_old)
            setenv(_name, _old->c_str(), 1);
        else
            unsetenv(_name);
    }

private:
    // Only the pointer is kept, so the name must outlive this object; the tests pass string
    // literals.
    const char* _name;
    std::optional<std::string> _old;
};

// Waits on the device's own pace for `done`, at most a few seconds.
template <class F>
bool Eventually(MixerAudioBackend& backend, F done) {
    // 500 tries with 10 ms sleeps give up after about five seconds. Update runs before each check
    // so that the backend can notice channels that have ended.
    for (int i = 0; i < 500; ++i) {
        backend.Update(0);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Member order matters: `driver` is set before SetUp opens the mixer, and since members are
// destroyed in reverse, the mixer closes before the variable is restored.
struct MixerFixture : ::testing::Test {
    ScopedEnv driver{"SDL_AUDIODRIVER", "dummy"};
    std::unique_ptr<MixerAudioBackend> mixer;

    void SetUp() override {
        std::string error;
        mixer = MixerAudioBackend::Open(&error);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // `mixer` without checking it.
        ASSERT_TRUE(mixer) << error;
    }
};

TEST_F(MixerFixture, OpensTheDummyDriverAndPlaysSourcesOnTheirOwnChannels) {
    EXPECT_EQ(mixer->DriverName(), "dummy");
    EXPECT_FALSE(mixer->UsesFallbackDriver());
    EXPECT_GT(mixer->Frequency(), 0);

    auto blip = Tone("blip", 0.05f, 8000);
    auto hum = Tone("hum", 0.05f, 8000);
    AudioSourceId music = mixer->CreateSource("/Audio/Music");
    AudioSourceId effects = mixer->CreateSource("/Audio/Effects");

    mixer->Play(music, hum, true, 1);
    mixer->Play(effects, blip, false, 1);
    mixer->PlayOneShot(effects, blip, 1);
    mixer->PlayOneShot(effects, blip, 0.5f);
    // One channel for the looping hum, one for the played blip and one for each of the two
    // one-shots: a one-shot neither replaces the source's clip nor another one-shot.
    EXPECT_EQ(mixer->ChannelsInUse(), 4);
    EXPECT_TRUE(mixer->IsPlaying(effects));

    // The effects end at the device's pace; the looping music goes on.
    EXPECT_TRUE(Eventually(*mixer, [&] { return !mixer->IsPlaying(effects); }));
    EXPECT_TRUE(mixer->IsPlaying(music));
    // The three effect channels have been given back; only the music's is left.
    EXPECT_EQ(mixer->ChannelsInUse(), 1);

    mixer->Pause(music);
    EXPECT_FALSE(mixer->IsPlaying(music));
    mixer->UnPause(music);
    EXPECT_TRUE(mixer->IsPlaying(music));
    mixer->Stop(music);
    EXPECT_FALSE(mixer->IsPlaying(music));
    EXPECT_EQ(mixer->ChannelsInUse(), 0);

    // A paused source starts afresh on Play.
    mixer->Play(music, hum, true, 1);
    mixer->Pause(music);
    mixer->Play(music, hum, true, 1);
    EXPECT_TRUE(mixer->IsPlaying(music));
}

TEST_F(MixerFixture, PlaysThroughTheAudioModuleAndSources) {
    Engine engine;
    // The module takes over the backend and the fixture's `mixer` is null from here on.
    auto& audio = engine.AddModule(std::make_unique<AudioModule>(std::move(mixer), "no-sounds"));
    EXPECT_EQ(audio.Headless(), nullptr);
    audio.Clips().Add(Tone("moto", 0.05f, 22050));
    auto* source = engine.GetScene().CreateNode("Effects")->AddComponent<AudioSource>();
    source->clip = "moto";
    // Looping keeps the 0.05 s tone from ending by itself, so the checks don't depend on how long
    // the frames take.
    source->loop = true;
    source->Play();
    engine.RunFrames(3);
    EXPECT_TRUE(source->IsPlaying());
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(MixerFixture, InstallsTheCompressedDecoderWhileOpen) {
    EXPECT_TRUE(HasAudioDecoder());
    std::string error;
    // The OGG marker gets the data as far as the installed decoder, and the rest is no valid
    // stream. The error must still begin with the clip's name.
    Bytes notReallyOgg{'O', 'g', 'g', 'S', 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(AudioClip::Decode(notReallyOgg, "music2.ogg", &error));
    EXPECT_EQ(error.rfind("audio: music2.ogg: ", 0), 0u) << error;

    std::string second;
    // One backend at a time: a second Open returns null and leaves the first one working.
    EXPECT_FALSE(MixerAudioBackend::Open(&second));
    EXPECT_EQ(second, "audio: the mixer is already open");

    // Destroying the backend must also take its decoder out of the shared hook.
    mixer.reset();
    EXPECT_FALSE(HasAudioDecoder());
}

TEST(MixerAudioBackend, FallsBackToTheDummyDriverWhenTheDeviceCannotOpen) {
    ScopedEnv driver{"SDL_AUDIODRIVER", "no-such-driver"};
    // Capturing starts before Open, which is where the warning is logged.
    LogCapture log;
    std::string error;
    auto mixer = MixerAudioBackend::Open(&error);
    ASSERT_TRUE(mixer) << error;
    EXPECT_EQ(mixer->DriverName(), "dummy");
    // The driver name alone can't show a fallback, since it is also "dummy" when that driver was
    // asked for, as in the fixture.
    EXPECT_TRUE(mixer->UsesFallbackDriver());
    EXPECT_EQ(log.Count(LogLevel::Warning, "using the dummy driver"), 1);
}

}  // namespace
