// The town builder driven by the run driver in this process: a script plays first, then the
// player's input takes over, and what the script could not play still decides the status.
#include "app/town_mode.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/run_driver.h"
#include "app/run_tape.h"
#include "builder/placement_manager.h"
#include "core/tessel/singleton.h"
#include "engine/app/engine.h"
#include "engine/input/programmatic_input.h"
#include "engine/scene/scene.h"
#include "engine/settings/settings_store.h"
#include "tests/temp_dir.h"

namespace {

struct TownModeRun : ::testing::Test {
    TempDir dir;
    std::unique_ptr<SettingsStore> store = SettingsStore::Open(dir.Path());
    Options options;
    RunTape tape;
    std::ostringstream out;

    TownModeRun() {
        SettingsStore::SetMain(store.get());
        Tessel::SingletonRegistry::ResetAll();
        options.mode = "town";
        options.scene = TARVO_ASSETS_DIR "/town.json";
        options.dataDir = dir.Path().string();
        options.town = (dir / "town.tvt").string();
        tape.SetRun(dir.Path(), 1);
    }
    ~TownModeRun() override { SettingsStore::SetMain(nullptr); }

    void Script(const std::string& text) {
        std::ofstream(dir / "script.txt") << text;
        options.input = (dir / "script.txt").string();
    }
};

TEST_F(TownModeRun, TheScriptsFaultsStillCountAfterThePlayerTookOver) {
    Script(
        "mode road\npress 1 1\ndrag 4 1\nrelease\n"
        "click /No/Such/Control\n"
        "wait 2\n");
    ProgrammaticInput* player = nullptr;
    long handedOverAt = -1;
    RunSettings settings;
    settings.tape = &tape;
    settings.out = &out;
    settings.playerInput = [&player] {
        auto source = std::make_unique<ProgrammaticInput>();
        player = source.get();
        return source;
    };
    std::string error;
    auto mode = MakeTownMode(options, tape, nullptr, &error);
    ASSERT_TRUE(mode) << error;
    RunDriver run(std::move(settings), std::move(mode));
    ASSERT_TRUE(run.Start(&error)) << error;
    // The player plays on after the script until the window closes: here a few frames.
    for (int i = 0; i < 600 && run.Step(); ++i) {
        if (player && handedOverAt < 0) handedOverAt = run.Frames();
        if (handedOverAt >= 0 && run.Frames() > handedOverAt + 5)
            run.GetEngine().quitRequested = true;
    }
    ASSERT_GE(handedOverAt, 0) << "the player never took over";
    auto* placement = run.GetEngine().GetScene().FindComponent<PlacementManager>();
    ASSERT_NE(placement, nullptr);
    EXPECT_EQ(placement->structureDictionary.size(), 4u);  // the script's road
    EXPECT_EQ(run.Finish(), 2);
    EXPECT_NE(out.str().find("town: "), std::string::npos) << out.str();
}

// Without a player the run ends the frames asked for after the script: the first frame, the
// script's, then --frames of them (one when not given).
TEST_F(TownModeRun, WithoutAPlayerTheScriptIsFollowedByTheFramesAskedFor) {
    auto framesOf = [this](bool script, int frames) {
        options.input.reset();
        if (script) Script("mode road\npress 1 1\ndrag 4 1\nrelease\n");
        options.frames = frames;
        out.str("");
        Tessel::SingletonRegistry::ResetAll();
        RunSettings settings;
        settings.tape = &tape;
        settings.out = &out;
        std::string error;
        RunDriver run(std::move(settings), MakeTownMode(options, tape, nullptr, &error));
        EXPECT_EQ(run.Run(), 0) << out.str();
        std::string line = out.str();
        return std::stol(line.substr(line.find("town: ") + 6));
    };
    EXPECT_EQ(framesOf(false, 0), 2);
    EXPECT_EQ(framesOf(false, 7), 8);
    long scripted = framesOf(true, 1);
    EXPECT_GT(scripted, 5);
    EXPECT_EQ(framesOf(true, 7), scripted + 6);
}

}  // namespace
