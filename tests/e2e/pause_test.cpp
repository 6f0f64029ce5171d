// Pausing the real game with scripted input: Escape, the window losing focus and
// the application going to the background stop the clock and hold every sound
// under the pause panel, nothing times out however long the pause lasts, and
// Escape again resumes at the time scale in force before.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/app/engine.h"
#include "engine/audio/audio_module.h"
#include "engine/render/screen.h"
#include "engine/time/frame_clock.h"
#include "logic/level_mgr.h"
#include "tests/e2e/delivery_run_fixture.h"
#include "ui/audio_manager.h"
#include "ui/game_settings.h"
#include "ui/pause_menu.h"

namespace {

using E2E::GameRun;

struct Paused : GameRun {
    // The level started, its intro closed and the motorbike riding for a second.
    std::string Riding() const {
        return "wait 5\nclick " + scene.startButton + "\nwait 30\nclick " + scene.intro1Button +
               "\nwait 40\nstick 1 0\nwait 60\n";
    }
    // `frameTime`: seconds each frame takes (1/60 by default).
    void Play(const std::string& script, float frameTime = 0) {
        std::string path = (dir.Path() / "script.txt").string();
        std::ofstream(path) << script;
        DeliveryRunSettings settings;
        settings.script = path;
        if (frameTime > 0) settings.frameTimes = {frameTime};
        settings.maxMinutes = 30;
        Begin(settings);
    }
    bool PanelOpen() const {
        return PauseMenu::Ins && PauseMenu::Ins->pausePanel &&
               PauseMenu::Ins->pausePanel->ActiveInHierarchy();
    }
    bool MusicPlaying() const { return AudioManager::Ins->backgroundMusic->IsPlaying(); }

    // The window or the application goes away for ten seconds and comes back.
    void ExpectAwayPauses(const std::string& away, const std::string& back) {
        Play(Riding() + away + "\nwait 600\n" + back + "\nwait 60\n");
        ASSERT_TRUE(StepUntil([&] { return PauseMenu::Ins && PauseMenu::Ins->Paused(); }, 400));
        EXPECT_TRUE(PanelOpen());
        EXPECT_EQ(Time::TimeScale(), 0.0f);
        EXPECT_FALSE(MusicPlaying());
        // Coming back leaves the game paused until the player resumes.
        while (run->Step()) {
        }
        EXPECT_TRUE(PauseMenu::Ins->Paused());
        EXPECT_EQ(Time::TimeScale(), 0.0f);
        EXPECT_TRUE(LoggedErrors().empty());
    }
};

TEST_F(Paused, EscapePausesForFiveMinutesWithoutATimeOutAndEscapeResumes) {
    // Frames of a third of a second, the longest the clock takes: 900 frames are five
    // minutes, and the first level's orders wait 60 s.
    Play(Riding() + "key escape\nwait 900\nkey escape\nwait 10\n", 1.0f / 3);
    ASSERT_TRUE(StepUntil([&] { return PauseMenu::Ins && PauseMenu::Ins->Paused(); }, 400));
    EXPECT_TRUE(PanelOpen());
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    EXPECT_FALSE(MusicPlaying());
    double gameTime = run->GetEngine().Clock().Time();
    double realTime = run->GetEngine().Clock().UnscaledTime();
    for (int i = 0; i < 900 && PauseMenu::Ins->Paused(); ++i) run->Step();
    EXPECT_GE(run->GetEngine().Clock().UnscaledTime() - realTime, 299.0);
    EXPECT_EQ(run->Tally().timedOut, 0);
    EXPECT_DOUBLE_EQ(run->GetEngine().Clock().Time(), gameTime);
    EXPECT_TRUE(Logic::LevelMgr::Ins().InGaming);

    ASSERT_TRUE(StepUntil([&] { return !PauseMenu::Ins->Paused(); }, 100));
    EXPECT_FALSE(PanelOpen());
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_TRUE(MusicPlaying());
    run->Step();
    EXPECT_GT(run->GetEngine().Clock().Time(), gameTime);
    EXPECT_TRUE(LoggedErrors().empty());
}

TEST_F(Paused, LosingFocusPauses) {
    ExpectAwayPauses("focus off", "focus on");
}

TEST_F(Paused, GoingToTheBackgroundPauses) {
    ExpectAwayPauses("background", "foreground");
}

// The intro panel's own pause holds under the pause panel: resuming puts back 0.
TEST_F(Paused, ResumingUnderTheIntroPanelKeepsItsPause) {
    Play("wait 5\nclick " + scene.startButton + "\nwait 30\nkey escape\nwait 5\nclick " +
         "/Canvas/PausePanel/Frame/ResumeButton\nwait 5\nclick " + scene.intro1Button +
         "\nwait 5\n");
    ASSERT_TRUE(StepUntil([&] { return PauseMenu::Ins && PauseMenu::Ins->Paused(); }, 100));
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    ASSERT_TRUE(StepUntil([&] { return !PauseMenu::Ins->Paused(); }, 100));
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    while (run->Step()) {
    }
    EXPECT_EQ(Time::TimeScale(), 1.0f);  // the intro's close lets the clock run
    EXPECT_TRUE(LoggedErrors().empty());
}

// Retry level from the pause panel restarts the level, its clock running, with
// no credit or order of the attempt it ended.
TEST_F(Paused, RetryFromThePauseRestartsTheLevel) {
    Play(Riding() + "key escape\nwait 5\nclick /Canvas/PausePanel/Frame/RetryButton\nwait 30\n");
    while (run->Step()) {
    }
    EXPECT_FALSE(PauseMenu::Ins->Paused());
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_TRUE(Logic::LevelMgr::Ins().InGaming);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"level 1 started", "level 1 started"}));
    EXPECT_TRUE(LoggedErrors().empty());
}

// Quit asks first: Cancel and Escape go back to the pause panel, the game still paused;
// only the confirmation's Quit ends the run.
TEST_F(Paused, QuitAsksFirstAndEscapeOrCancelKeepsTheGame) {
    const std::string confirm = "/Canvas/PausePanel/QuitConfirm";
    Play(Riding() + "key escape\nwait 5\nclick /Canvas/PausePanel/Frame/QuitButton\nwait 5\n" +
         "key escape\nwait 5\nclick /Canvas/PausePanel/Frame/QuitButton\nwait 5\nclick " + confirm +
         "/Frame/CancelButton\nwait 5\nclick /Canvas/PausePanel/Frame/QuitButton\n" +
         "wait 5\nclick " + confirm + "/Frame/QuitButton\nwait 600\n");
    struct Step {
        const char* what;
        bool confirming;
    };
    // Each click or key is followed by a few frames; the state is read at their end.
    for (Step step : {Step{"asked", true}, Step{"escape", false}, Step{"asked again", true},
                      Step{"cancel", false}, Step{"asked a third time", true}}) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(StepUntil([&] { return PauseMenu::Ins->Confirming() == step.confirming; }));
        EXPECT_TRUE(PauseMenu::Ins->Paused());
        EXPECT_TRUE(PanelOpen());
    }
    int frames = 0;
    while (run->Step()) ++frames;
    EXPECT_LT(frames, 60);  // ended by the confirmation, not by the script running out
    EXPECT_TRUE(run->GetEngine().quitRequested);
}

// F11 and Alt+Enter switch full screen anywhere, the splash included, and the
// choice is stored at once.
TEST_F(Paused, F11AndAltEnterSwitchFullScreenAndStoreIt) {
    Play("wait 3\nkey f11\nwait 3\nkey alt+return\nwait 3\n");
    ASSERT_TRUE(StepUntil([&] { return Screen::FullScreen(); }, 20));
    EXPECT_EQ(store->GetInt(GameSettings::FullScreenKey, -1), 1);
    ASSERT_TRUE(StepUntil([&] { return !Screen::FullScreen(); }, 20));
    EXPECT_EQ(store->GetInt(GameSettings::FullScreenKey, -1), 0);
    EXPECT_FALSE(PauseMenu::Ins->Paused());  // nothing to pause on the splash
}

}  // namespace
