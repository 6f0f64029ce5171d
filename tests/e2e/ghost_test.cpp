// Ghosts of best runs in whole games: a win is kept as the best with its path, the next
// run shows it as a see-through bike that touches nothing, a faster win replaces it, the
// settings switch hides it, and a damaged file is moved aside with a message.
#include <gtest/gtest.h>

#include <fstream>

#include "app/ghost_rider.h"
#include "core/tessel/singleton.h"
#include "engine/app/engine.h"
#include "engine/io/read_file.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_node.h"
#include "engine/ui/text.h"
#include "tests/e2e/delivery_run_fixture.h"

namespace {

namespace fs = std::filesystem;

struct GhostRunTest : E2E::GameRun {
    fs::path ghosts = dir / "ghosts";
    fs::path file = ghosts / "city-level1.ghost";

    // An autopilot run of the first level; `during` is called after each frame.
    std::string Ride(unsigned seed, const std::function<void()>& during = {}) {
        DeliveryRunSettings settings;
        settings.startLevel = 0;
        settings.maxMinutes = 10;
        settings.ghostDir = ghosts;
        settings.ghostCity = "city";
        out.str("");
        Begin(settings, seed);
        while (run->Step())
            if (during) during();
        EXPECT_EQ(run->Finish(), 0) << out.str();
        std::string lines = out.str();
        run.reset();
        Tessel::SingletonRegistry::ResetAll();
        return lines;
    }
    std::optional<GhostRun> Kept() {
        std::string text, error;
        if (!FileRead::ReadCapped(file, GhostRun::MaxBytes, text)) return std::nullopt;
        auto ghost = ParseGhost(text, file.string(), &error);
        EXPECT_TRUE(ghost) << error;
        return ghost;
    }
};

double WonAfter(const std::string& lines) {
    size_t at = lines.find("level 1 won after ");
    return at == std::string::npos ? -1 : std::stod(lines.substr(at + 18));
}

TEST_F(GhostRunTest, AWinIsKeptAndTheNextRunRidesBesideItsGhostTouchingNothing) {
    std::string first = Ride(7);
    auto kept = Kept();
    ASSERT_TRUE(kept);
    EXPECT_NEAR(kept->time, WonAfter(first), 0.05);
    EXPECT_EQ(kept->deliveries.size(), 3u);
    EXPECT_GT(kept->path.size(), 60u * 20);  // a frame's sample for each of its seconds' frames

    // The second run: the ghost is shown on the path, see-through and without a collider,
    // and the HUD tells the time against the best after each delivery.
    bool seen = false, seenHud = false;
    Ride(8, [&] {
        GhostRider* ghost = run->Ghost();
        if (!ghost || !ghost->Shown()) return;
        seen = true;
        SceneNode* node = run->GetEngine().GetScene().Find("Ghost");
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(node->GetComponentsInChildren<Collider>(true).empty());
        auto renderers = node->GetComponentsInChildren<MeshRenderer>(true);
        ASSERT_FALSE(renderers.empty());
        for (auto* r : renderers) EXPECT_LT(r->opacity, 1.0f);
        const std::string& hud = ghost->Hud();
        seenHud = seenHud || hud.find("\u2212") == 0 || hud.find("+") == 0;
    });
    EXPECT_TRUE(seen);
    EXPECT_TRUE(seenHud);
}

TEST_F(GhostRunTest, TheGhostChangesNothingOfTheGame) {
    std::string without = Ride(7);
    ASSERT_TRUE(Kept());
    store->SetInt("shopping_coin", 0);
    std::string with = Ride(7);
    // The same seed plays the same game, ghost or not.
    EXPECT_EQ(with, without);
}

TEST_F(GhostRunTest, OnlyAFasterWinReplacesTheBestAndTheSwitchHidesTheGhost) {
    Ride(7);
    auto best = Kept();
    ASSERT_TRUE(best);
    // A slower best on file stays when the run is not faster; a faster run replaces it.
    GhostRun slow = *best;
    slow.time = best->time + 100;
    std::ofstream(file, std::ios::binary) << GhostText(slow);
    Ride(7);
    EXPECT_NEAR(Kept()->time, best->time, 0.01);
    GhostRun fast = *best;
    fast.time = 1;
    std::ofstream(file, std::ios::binary) << GhostText(fast);
    store->SetInt(GhostRider::SettingKey, 0);
    bool shown = false;
    Ride(7, [&] { shown = shown || run->Ghost()->Shown() || !run->Ghost()->Hud().empty(); });
    EXPECT_FALSE(shown);
    EXPECT_EQ(Kept()->time, 1.0f);
}

TEST_F(GhostRunTest, TheSettingsPanelsSwitchTurnsTheGhostOff) {
    Ride(7);
    ASSERT_TRUE(Kept());
    fs::path script = dir / "switch.txt";
    std::ofstream(script) << "wait 5\nclick /Canvas/SplashPanel/SettingsButton\nwait 3\n"
                             "click /Canvas/SettingsPanel/Frame/GhostRow/Switch\nwait 3\n"
                             "click /Canvas/SettingsPanel/Frame/CloseButton\nwait 3\n"
                             "click "
                          << scene.startButton << "\nwait 30\nclick " << scene.intro1Button
                          << "\nwait 120\n";
    DeliveryRunSettings settings;
    settings.script = script.string();
    settings.startLevel = 0;
    settings.ghostDir = ghosts;
    settings.ghostCity = "city";
    Begin(settings);
    bool shown = false;
    while (run->Step()) shown = shown || run->Ghost()->Shown();
    EXPECT_EQ(store->GetInt(GhostRider::SettingKey, -1), 0);
    EXPECT_EQ(run->GetEngine()
                  .GetScene()
                  .FindPath("/Canvas/SettingsPanel/Frame/GhostRow/Switch/State")
                  ->GetComponent<Text>()
                  ->text,
              "Off");
    EXPECT_NE(out.str().find("level 1 started"), std::string::npos);
    EXPECT_FALSE(shown);
    EXPECT_EQ(LoggedErrors(), std::vector<std::string>{});
}

TEST_F(GhostRunTest, ADamagedGhostIsMovedAsideWithAMessage) {
    fs::create_directories(ghosts);
    std::ofstream(file, std::ios::binary) << "tarvo-ghost 1\ncity city\nlevel 1\ntime 3\np 1 2";
    Ride(7);
    EXPECT_TRUE(fs::exists(ghosts / "city-level1.ghost.damaged-1"));
    bool told = false;
    for (const auto& l : log.Lines())
        told =
            told || (l.level == LogLevel::Warning &&
                     l.text == "ghost: " + file.string() +
                                   ": line 5: unknown or malformed line 'p 1 2'; moved aside to " +
                                   (ghosts / "city-level1.ghost.damaged-1").string());
    EXPECT_TRUE(told) << [&] {
        std::string all;
        for (const auto& l : log.Lines()) all += l.text + "\n";
        return all;
    }();
    // The run's own win is the new best.
    ASSERT_TRUE(Kept());
}

}  // namespace
