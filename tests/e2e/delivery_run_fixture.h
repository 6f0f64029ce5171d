// Whole-game runs in the test process: a settings store in a temporary folder, a
// fixed seed, and a headless run of the delivery game whose progress lines are kept.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/autopilot.h"
#include "app/delivery_run.h"
#include "engine/log/log.h"
#include "engine/random/random_source.h"
#include "engine/settings/settings_store.h"
#include "tests/temp_dir.h"

namespace E2E {

// The game's city and the paths of the controls the tests press in it.
struct SceneUnderTest {
    std::string file = TARVO_ASSETS_DIR "/delivery.json";
    std::string startButton = "/Canvas/SplashPanel/StartButton";
    std::string intro1Button = "/Canvas/Intro1Panel(Clone)/Button";
    std::string intro2Panel = "/Canvas/Intro2Panel(Clone)";
};
// A small open city without a street map, where the autopilot rides straight at
// its targets.
inline SceneUnderTest SmallCity() {
    return {TARVO_TEST_FIXTURES "/scenes/delivery_game.json", "/Canvas/Splash/StartButton",
            "/Canvas/IntroPanel1(Clone)/StartButton", "/Canvas/IntroPanel2(Clone)"};
}

struct GameRun : ::testing::Test {
    TempDir dir;
    std::unique_ptr<SettingsStore> store = SettingsStore::Open(dir.Path());
    std::ostringstream out;
    LogCapture log;
    std::unique_ptr<DeliveryRun> run;
    SceneUnderTest scene;

    GameRun() { SettingsStore::SetMain(store.get()); }
    ~GameRun() override {
        run.reset();
        SettingsStore::SetMain(nullptr);
    }

    DeliveryRun& Begin(DeliveryRunSettings settings, unsigned seed = 7) {
        RandomSource::Seed(seed);
        if (settings.scene.empty()) settings.scene = scene.file;
        settings.out = &out;
        run = std::make_unique<DeliveryRun>(std::move(settings));
        std::string error;
        EXPECT_TRUE(run->Start(&error)) << error;
        return *run;
    }
    // Steps until `done` holds or the run ends; false when it never held.
    template <class F>
    bool StepUntil(F done, int maxFrames = 60 * 60 * 10) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            if (!run->Step()) return done();
        }
        return done();
    }
    // The run's lines so far. A line that tells of progress waits for the file, so the
    // store is waited for first and every line whose change is saved is printed.
    std::vector<std::string> Lines() {
        if (run) {
            store->Flush();
            run->PrintSaved();
        }
        std::vector<std::string> lines;
        std::istringstream in(out.str());
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    // Error lines of the engine's log (a hook that threw, a bad reference, a skipped command).
    std::vector<std::string> LoggedErrors() const {
        std::vector<std::string> errors;
        for (const auto& l : log.Lines())
            if (l.level == LogLevel::Error) errors.push_back(l.text);
        return errors;
    }
    bool HasLine(const std::string& prefix) {
        for (const auto& l : Lines())
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }
};

}  // namespace E2E
