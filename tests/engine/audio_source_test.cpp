// Audio sources on the headless backend: clips end, loop and pause on the frame
// clock, one-shots overlap, and every call is recorded with its source and time.
#include "engine/audio/audio_source.h"

#include <gtest/gtest.h>

#include "engine/app/engine.h"
#include "engine/audio/audio_module.h"
#include "engine/log/log.h"
#include "engine/scene/component_registry.h"
#include "tests/engine/audio_test_util.h"

using namespace audiotest;

namespace {

// Each clip length used below is a whole number of these frames: 0.5 s is 5 frames, 0.4 s is 4 and
// 0.3 s is 3.
constexpr float Step = 0.1f;  // seconds per frame, so times read as frame counts

struct AudioFixture : ::testing::Test {
    Engine engine;
    // Members are built in declaration order, so engine has to come before audio, and audio before
    // backend, which is dereferenced from Headless() right here.
    AudioModule& audio = engine.AddModule(std::make_unique<AudioModule>(nullptr, "no-sounds-here"));
    HeadlessAudioBackend& backend = *audio.Headless();
    SceneNode* effects = nullptr;
    AudioSource* source = nullptr;

    void SetUp() override {
        audio.Clips().Add(Tone("coin", 0.5f));
        audio.Clips().Add(Tone("win", 0.3f));
        audio.Clips().Add(Tone("moto", 0.4f));
        SceneNode* root = engine.GetScene().CreateNode("Audio");
        effects = engine.GetScene().CreateNode("Effects", &root->GetTransform());
        source = effects->AddComponent<AudioSource>();
        // This one frame moves the clock to 0.1 s, so a call made at the very start of a test is
        // recorded at 0.1 and not at 0.
        engine.RunFrames(1, Step);
    }
    void Frames(int n) { engine.RunFrames(n, Step); }
    // Asks the backend and not the source, because the two answers differ during a pause: a held
    // clip is still listed here while IsPlaying() is false.
    std::vector<std::string> Sounding() { return backend.Sounding("/Audio/Effects"); }
};

TEST_F(AudioFixture, AClipPlaysForItsLengthOfFrameTime) {
    source->clip = "coin";  // 0.5 s
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    Frames(4);
    EXPECT_TRUE(source->IsPlaying());
    // The fifth frame brings the clip to 0.5 s. It must have ended by the close of that same
    // frame, with no extra frame of delay.
    Frames(1);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_TRUE(Sounding().empty());
}

TEST_F(AudioFixture, ALoopPlaysUntilStopped) {
    source->clip = "moto";
    source->loop = true;
    source->Play();
    // Thirty frames are 3 s, more than seven times the 0.4 s clip, so only the loop can keep it
    // sounding.
    Frames(30);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(Sounding(), std::vector<std::string>{"moto"});
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    // A further frame shows that a stopped loop is not started again by the source's own frame
    // work.
    Frames(1);
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioFixture, PauseHoldsTheClipWhereItWas) {
    source->clip = "coin";
    source->Play();
    Frames(2);  // 0.2 s in, 0.3 s left
    source->Pause();
    EXPECT_FALSE(source->IsPlaying());
    // These 2 s are far more than the 0.3 s left, so a clock that kept counting through the pause
    // would have ended the clip.
    Frames(20);
    EXPECT_EQ(Sounding(), std::vector<std::string>{"coin"});
    source->UnPause();
    EXPECT_TRUE(source->IsPlaying());
    // Play time goes on from 0.2 s: two frames reach 0.4 s, and the third reaches 0.5 s, where the
    // clip ends.
    Frames(2);
    EXPECT_TRUE(source->IsPlaying());
    Frames(1);
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioFixture, OneShotsOverlapTheClipAndEachOther) {
    source->clip = "moto";
    source->loop = true;
    source->Play();
    source->PlayOneShot("coin");  // ends after 5 frames
    Frames(2);
    source->PlayOneShot("coin");  // ends after 7
    EXPECT_EQ(Sounding(), (std::vector<std::string>{"moto", "coin", "coin"}));
    // At frame 5 the first coin has run its 0.5 s. The second began at frame 2, so it has 2 frames
    // left.
    Frames(3);
    EXPECT_EQ(Sounding(), (std::vector<std::string>{"moto", "coin"}));

    // A new clip replaces the source's own clip but not its one-shots.
    source->clip = "win";
    source->loop = false;
    source->Play();
    EXPECT_EQ(Sounding(), (std::vector<std::string>{"win", "coin"}));
    // Frame 7 ends the second coin, while win is 0.2 s into its 0.3 s. The next frame ends win
    // too, and then nothing plays.
    Frames(2);
    EXPECT_EQ(Sounding(), (std::vector<std::string>{"win"}));
    Frames(1);
    EXPECT_FALSE(source->IsPlaying());

    // A one-shot alone counts as playing, and Stop cuts it.
    source->PlayOneShot("coin");
    EXPECT_TRUE(source->IsPlaying());
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioFixture, RecordsEveryCallWithSourceClipAndTime) {
    // Empties the record so that the size check and the indexes below count only the calls made by
    // this test.
    backend.ClearCalls();
    source->clip = "moto";
    source->loop = true;
    source->volume = 0.5f;
    source->Play();
    Frames(3);
    source->PlayOneShot("coin", 0.5f);
    source->Pause();
    source->UnPause();
    source->volume = 0.8f;  // reaches the backend after the frame's hooks
    Frames(1);
    source->Stop();

    const auto& calls = backend.CallsOn("/Audio/Effects");
    ASSERT_EQ(calls.size(), 6u);
    struct Expected {
        const char* call;
        const char* clip;
        double time;
    };
    // Times follow the clock: 0.1 after set-up, 0.4 after three more frames, 0.5 after the last
    // one. Calls made between frames carry the time of the frame before them, so Stop shares 0.5
    // with the volume change.
    Expected expected[] = {{"Play", "moto", 0.1},      {"PlayOneShot", "coin", 0.4},
                           {"Pause", "moto", 0.4},     {"UnPause", "moto", 0.4},
                           {"SetVolume", "moto", 0.5}, {"Stop", "moto", 0.5}};
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].call, expected[i].call);
        EXPECT_EQ(calls[i].clip, expected[i].clip);
        EXPECT_NEAR(calls[i].time, expected[i].time, 1e-5);
    }
    EXPECT_TRUE(calls[0].loop);
    EXPECT_FLOAT_EQ(calls[0].volume, 0.5f);
    EXPECT_FLOAT_EQ(calls[1].volume, 0.25f);  // one-shot scale times the source volume
    EXPECT_FLOAT_EQ(calls[4].volume, 0.8f);
}

TEST_F(AudioFixture, PlaysOnAwakeFromSceneDataAndStopsWhenDeactivated) {
    // The types have to be registered before Create can find "AudioSource" by name.
    RegisterAudioComponents();
    auto tree = std::make_unique<SceneNode>("Music");
    auto made = ComponentRegistry::Create("AudioSource");
    ASSERT_TRUE(made);
    // Keeps a plain pointer, since made is moved into the node below and is empty after that.
    auto* music = static_cast<AudioSource*>(made.get());
    music->clip = "moto";
    music->loop = true;
    tree->AttachComponent(std::move(made));
    SceneNode* node = engine.GetScene().Adopt(std::move(tree));
    // Joining the scene is enough to start the clip: there is no Play call and no frame has run
    // yet.
    EXPECT_TRUE(music->IsPlaying());

    node->SetActive(false);
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_EQ(backend.CallsOn("/Music").back().call, "Stop");
    // Activating the node again starts the clip again, although deactivating it had stopped the
    // source.
    node->SetActive(true);
    EXPECT_TRUE(music->IsPlaying());
}

TEST_F(AudioFixture, AMissingClipPlaysNothingAndIsReportedOnce) {
    LogCapture log;
    source->clip = "lose";
    source->Play();
    // The second Play is deliberate: both calls fail to find the clip, yet the log may hold only
    // one error for it.
    source->Play();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(log.Count(LogLevel::Error, "no clip 'lose'"), 1);
    EXPECT_TRUE(backend.CallsOn("/Audio/Effects").empty());
}

TEST_F(AudioFixture, ASourceGoesSilentWithItsNode) {
    source->clip = "moto";
    source->loop = true;
    source->Play();
    Destroy(effects);
    // The frame after Destroy lets the check hold whether the node goes at once or at the end of a
    // frame.
    Frames(1);
    EXPECT_TRUE(backend.Sounding("/Audio/Effects").empty());
}

}  // namespace
