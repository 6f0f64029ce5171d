// The settings panel of the real game: every switch is stored at once and holds
// in the next run of the program; the music switch silences the music source.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "engine/render/render_quality.h"
#include "engine/settings/settings_store.h"
#include "tests/e2e/delivery_run_fixture.h"
#include "tests/temp_dir.h"
#include "ui/audio_manager.h"
#include "ui/game_settings.h"
#include "ui/pause_menu.h"

namespace {

int RunTarvo(const std::string& args) {
    std::string command = std::string("'") + TARVO_BINARY + "' " + args + " >/dev/null 2>&1";
    int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

const char* const Switches[] = {"Sound", "Music", "FullScreen", "Language", "Graphics"};

// Opens the settings from the splash screen and presses every switch once.
std::string PressEverySwitch() {
    std::string s = "wait 3\nclick /Canvas/SplashPanel/SettingsButton\nwait 3\n";
    for (const char* row : Switches)
        s += std::string("click /Canvas/SettingsPanel/Frame/") + row + "Row/Switch\nwait 2\n";
    return s + "click /Canvas/SettingsPanel/Frame/CloseButton\nwait 2\n";
}

struct Stored {
    int sound, music, fullScreen, language, graphics;
    bool operator==(const Stored&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Stored& s) {
    return os << s.sound << s.music << s.fullScreen << s.language << s.graphics;
}

Stored Read(const TempDir& data) {
    auto store = SettingsStore::Open(data.Path());
    return {store->GetInt(AudioManager::SoundOnKey, -1),
            store->GetInt(AudioManager::MusicOnKey, -1),
            store->GetInt(GameSettings::FullScreenKey, -1),
            store->GetInt(GameSettings::LanguageKey, -1),
            store->GetInt(RenderQuality::SettingKey, -1)};
}

// The second run presses the same switches: it can only bring them back to their
// defaults if it started from what the first run stored (graphics goes on from low to high).
TEST(SettingsPanel, EverySwitchIsStoredAndHoldsInTheNextRun) {
    TempDir data;
    std::string script = (data.Path() / "switches.txt").string();
    std::ofstream(script) << PressEverySwitch();
    std::string args =
        "delivery --headless --input '" + script + "' --data-dir '" + data.Path().string() + "'";
    ASSERT_EQ(RunTarvo(args), 1);  // a script run wins no level
    EXPECT_EQ(Read(data), (Stored{0, 0, 1, 1, 1}));
    ASSERT_EQ(RunTarvo(args), 1);
    EXPECT_EQ(Read(data), (Stored{1, 1, 0, 0, 2}));
}

// The first start speaks the system's language; once the player switched, the stored choice
// holds whatever the system says.
TEST(SettingsPanel, FirstStartTakesTheSystemsLanguageLaterStartsTheStoredOne) {
    TempDir data;
    std::string script = (data.Path() / "language.txt").string();
    std::ofstream(script) << "wait 3\nclick /Canvas/SplashPanel/SettingsButton\nwait 3\n"
                             "click /Canvas/SettingsPanel/Frame/LanguageRow/Switch\nwait 2\n";
    auto language = [&] {
        return SettingsStore::Open(data.Path())->GetInt(GameSettings::LanguageKey, -1);
    };
    std::string args = "delivery --headless --input '" + script + "' --data-dir '" +
                       data.Path().string() + "'";
    std::string chinese = "env LANGUAGE= LC_ALL= LC_MESSAGES= LANG=zh_CN.UTF-8 ";
    std::string command = chinese + "'" + TARVO_BINARY + "' " + args + " >/dev/null 2>&1";
    ASSERT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
    EXPECT_EQ(language(), 0);  // it started in Chinese, the switch went on to English
    ASSERT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
    EXPECT_EQ(language(), 1);  // it started in the stored English, not the system's Chinese
}

// A pause by the window losing focus is part of a recording and plays back the
// same: the replay does not part from it.
TEST(SettingsPanel, FocusAndBackgroundPausesAreRecordedAndReplayed) {
    TempDir data;
    std::string script = (data.Path() / "away.txt").string();
    std::ofstream(script) << "wait 5\nclick /Canvas/SplashPanel/StartButton\nwait 30\n"
                             "click /Canvas/Intro1Panel(Clone)/Button\nwait 30\nstick 1 0\n"
                             "wait 60\nfocus off\nwait 120\nfocus on\nwait 10\nkey escape\n"
                             "wait 30\nbackground\nwait 30\nforeground\nwait 10\n";
    std::string recording = (data.Path() / "away.replay").string();
    RunTarvo("delivery --headless --seed 3 --input '" + script + "' --data-dir '" +
             (data.Path() / "first").string() + "' --record '" + recording + "'");
    std::ifstream in(recording);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* kind : {"focus-lost", "focus-gained", "background", "foreground"})
        EXPECT_NE(text.find(std::string(" ") + kind), std::string::npos) << kind;
    EXPECT_EQ(RunTarvo("delivery --headless --replay '" + recording + "' --data-dir '" +
                       (data.Path() / "second").string() + "'"),
              0);
}

using E2E::GameRun;

// From the pause panel to the settings and back: switching the music off stops
// the music source at once, and it stays quiet after the resume.
TEST_F(GameRun, TheMusicSwitchStopsTheMusicSource) {
    std::string path = (dir.Path() / "music.txt").string();
    std::ofstream(path) << "wait 5\nclick " << scene.startButton << "\nwait 30\nclick "
                        << scene.intro1Button
                        << "\nwait 60\nkey escape\nwait 3\n"
                           "click /Canvas/PausePanel/Frame/SettingsButton\nwait 3\n"
                           "click /Canvas/SettingsPanel/Frame/MusicRow/Switch\nwait 3\n"
                           "key escape\nwait 3\nkey escape\nwait 30\n";
    DeliveryRunSettings settings;
    settings.script = path;
    Begin(settings);
    ASSERT_TRUE(StepUntil(
        [&] {
            return AudioManager::Ins && AudioManager::Ins->backgroundMusic &&
                   AudioManager::Ins->backgroundMusic->IsPlaying();
        },
        200));
    ASSERT_TRUE(StepUntil([&] { return !GameSettings::MusicOn(); }, 400));
    EXPECT_FALSE(AudioManager::Ins->backgroundMusic->IsPlaying());
    while (run->Step()) {
    }
    EXPECT_FALSE(PauseMenu::Ins->Paused());
    EXPECT_FALSE(AudioManager::Ins->backgroundMusic->IsPlaying());
    EXPECT_EQ(store->GetInt(AudioManager::MusicOnKey, -1), 0);
    EXPECT_TRUE(LoggedErrors().empty());
}

}  // namespace
