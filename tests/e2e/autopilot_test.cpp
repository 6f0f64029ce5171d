// Whole-game runs driven by the autopilot and by input scripts, in the test process.
#include <gtest/gtest.h>

#include <fstream>

#include "core/events/event_mgr.h"
#include "engine/app/engine.h"
#include "engine/input/scripted_input.h"
#include "engine/scene/scene.h"
#include "engine/time/frame_clock.h"
#include "logic/buyer_mgr.h"
#include "logic/enemy.h"
#include "logic/level_mgr.h"
#include "tests/e2e/delivery_run_fixture.h"
#include "ui/tarvo_ui_controller.h"

namespace {

using Core::ELevelLife;
using Core::EOrder;
using E2E::GameRun;

void OnBus(Core::ELevelLife id, std::function<void()> fn) {
    Core::EventMgr::Ins().RegHandler(id,
                                     Core::EventHandler([fn](const Core::EventArgs&) { fn(); }));
}
void OnBus(Core::EOrder id, std::function<void()> fn) {
    Core::EventMgr::Ins().RegHandler(id,
                                     Core::EventHandler([fn](const Core::EventArgs&) { fn(); }));
}

int WaitingBuyers() {
    int n = 0;
    for (const auto& b : Logic::BuyerMgr::Ins->AllBuyer())
        n += b->CurState() == Logic::BuyerState::WaitOrder;
    return n;
}

TEST_F(GameRun, AutopilotWinsTheFirstLevel) {
    DeliveryRunSettings settings;
    settings.maxMinutes = 10;
    Begin(settings);
    while (run->Step()) {
    }
    int status = run->Finish();
    std::string text = out.str();
    EXPECT_EQ(LoggedErrors(), std::vector<std::string>{});
    EXPECT_EQ(status, 0) << text;
    EXPECT_EQ(run->Tally().won, 1) << text;
    EXPECT_EQ(run->Tally().delivered, 3) << text;
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 6u) << text;
    EXPECT_EQ(lines[0], "level 1 started");
    EXPECT_EQ(lines[1], "order delivered: +20, balance 20, level total 20");
    EXPECT_EQ(lines[3], "order delivered: +20, balance 60, level total 60");
    EXPECT_TRUE(lines[4].rfind("level 1 won after ", 0) == 0) << lines[4];
    EXPECT_EQ(lines[5], "summary: won 1, lost 0, delivered 3, timed out 0, balance 60");
    EXPECT_EQ(store->GetInt("CurLevelIndex", 0), 1);
    EXPECT_EQ(store->GetInt("shopping_coin", 0), 60);
    // The panels were pressed like a player would: start, intro, then the win panel
    // is left open once the level is won.
    ASSERT_EQ(run->GetAutopilot()->Presses().size(), 2u);
    EXPECT_EQ(run->GetAutopilot()->Presses()[0], scene.startButton);
    EXPECT_EQ(run->GetAutopilot()->Presses()[1], scene.intro1Button);
}

TEST_F(GameRun, AutopilotWinsTheFirstLevelOfACityWithoutStreetMap) {
    scene = E2E::SmallCity();
    DeliveryRunSettings settings;
    settings.maxMinutes = 10;
    Begin(settings);
    while (run->Step()) {
    }
    EXPECT_EQ(run->Finish(), 0) << out.str();
    EXPECT_EQ(LoggedErrors(), std::vector<std::string>{});
    EXPECT_EQ(Lines().back(), "summary: won 1, lost 0, delivered 3, timed out 0, balance 60");
}

TEST_F(GameRun, AutopilotRunsOnUntilTheLevelsAreWonOrTheTimeIsUp) {
    DeliveryRunSettings settings;
    settings.levels = 3;
    settings.maxMinutes = 1.0 / 60;  // one second of game time
    Begin(settings);
    int frames = 0;
    while (run->Step()) ++frames;
    EXPECT_EQ(frames + 1, 60);
    EXPECT_EQ(run->Finish(), 1);
    EXPECT_EQ(Lines().back(), "summary: won 0, lost 0, delivered 0, timed out 0, balance 0");
}

// Standing still: the order times out at the 60-second mark of game time, costs half
// the order money (balance and level total may go below zero) and a new order opens.
TEST_F(GameRun, StandingStillTimesTheOrderOutAtSixtySeconds) {
    auto script = dir / "stand.txt";
    std::ofstream(script) << "# start, close the intro, then stand still\n"
                             "wait 10\nclick " +
                                 scene.startButton + "\nwait 30\nclick " + scene.intro1Button +
                                 "\nwait 4000\n";
    DeliveryRunSettings settings;
    settings.script = script.string();
    Begin(settings);
    double placedAt = -1, timedOutAt = -1;
    int placed = 0;
    auto& clock = run->GetEngine().Clock();
    OnBus(EOrder::OnXiaDan, [&] { ++placed, placedAt = clock.Time(); });
    OnBus(EOrder::OnOrderTimeOut, [&] { timedOutAt = clock.Time(); });
    double orderOpenedAt = clock.Time();  // the first order opens with the level start
    bool started = false;
    OnBus(ELevelLife::OnLevelStart, [&] { started = true, orderOpenedAt = clock.Time(); });

    ASSERT_TRUE(StepUntil([&] { return timedOutAt >= 0; }, 60 * 70));
    EXPECT_TRUE(started);
    EXPECT_NEAR(timedOutAt - orderOpenedAt, 60.0, 2.0 / 60);
    EXPECT_EQ(placed, 2);  // the level's first order, then the one the time-out opened
    EXPECT_NEAR(placedAt, timedOutAt, 1e-9);
    EXPECT_EQ(WaitingBuyers(), 1);
    EXPECT_EQ(store->GetInt("shopping_coin", 0), -10);
    EXPECT_EQ(Logic::LevelMgr::Ins().CurLevelCoinTotal, -10);
    EXPECT_TRUE(Logic::LevelMgr::Ins().InGaming);
    EXPECT_EQ(Lines().back(), "order timed out: -10, balance -10, level total -10");
    EXPECT_EQ(run->Tally().timedOut, 1);
    EXPECT_EQ(run->Script()->Errors(), std::vector<std::string>{});
}

TEST_F(GameRun, ScriptClickOnAPathNotShownIsSkippedWithItsLine) {
    auto script = dir / "bad.txt";
    std::ofstream(script) << "wait 2\nclick /Canvas/WinPanel(Clone)/NextButton\nwait 2\n";
    DeliveryRunSettings settings;
    settings.script = script.string();
    Begin(settings);
    while (run->Step()) {
    }
    EXPECT_EQ(run->Finish(), 1);
    ASSERT_EQ(run->Script()->Errors().size(), 1u);
    EXPECT_NE(run->Script()->Errors()[0].find(":2:"), std::string::npos)
        << run->Script()->Errors()[0];
}

// Touching an enemy on the second level loses it; the lose panel's retry starts
// the level again with new enemies and without the intro panel.
TEST_F(GameRun, EnemyContactLosesTheSecondLevelAndTheRetryBringsNewEnemies) {
    DeliveryRunSettings settings;
    settings.startLevel = 1;
    settings.maxMinutes = 10;
    Begin(settings);
    Scene& city = run->GetEngine().GetScene();
    bool lost = false, restarted = false;
    OnBus(ELevelLife::OnLevelFail, [&] { lost = true; });
    OnBus(ELevelLife::OnLevelRestart, [&] { restarted = true; });
    run->GetAutopilot()->avoidEnemies = false;
    run->GetAutopilot()->targetOverride = [&]() -> std::optional<Vec3> {
        if (lost) return std::nullopt;
        auto enemies = city.FindComponents<Logic::Enemy>();
        if (enemies.empty()) return std::nullopt;
        return enemies.front()->GetTransform().Position();
    };
    std::vector<Ref<Logic::Enemy>> before;
    ASSERT_TRUE(StepUntil([&] { return city.FindComponents<Logic::Enemy>().size() == 10; }, 600));
    for (auto* e : city.FindComponents<Logic::Enemy>()) before.push_back(*e);

    ASSERT_TRUE(StepUntil([&] { return lost; }, 60 * 60)) << out.str();
    EXPECT_FALSE(Logic::LevelMgr::Ins().InGaming);
    ASSERT_TRUE(StepUntil([&] { return restarted; }, 600)) << out.str();
    run->Step();  // the old enemies go at the end of the frame of the reset

    for (const auto& e : before) EXPECT_FALSE(e) << "an enemy of the lost attempt is still there";
    EXPECT_EQ(city.FindComponents<Logic::Enemy>().size(), 10u);
    EXPECT_TRUE(Logic::LevelMgr::Ins().InGaming);
    EXPECT_EQ(Time::TimeScale(), 1.0f);  // no intro panel pausing the clock
    for (int i = 0; i < 60; ++i) run->Step();
    EXPECT_EQ(city.FindPath(scene.intro2Panel), nullptr);  // the closed intro went, none new
    auto lines = Lines();
    std::vector<std::string> expected{"level 2 started", "level 2 lost", "level 2 started"};
    EXPECT_EQ(lines, expected) << out.str();
    EXPECT_EQ(run->Tally().lost, 1);
    EXPECT_EQ(store->GetInt("CurLevelIndex", 0), 1);  // a loss keeps the level
}

// While the intro panel is open the game clock stands still: a credit still waiting
// its 0.6 s lands only once the panel has been closed.
TEST_F(GameRun, IntroPanelHoldsTheDelayedCredit) {
    DeliveryRunSettings settings;
    settings.maxMinutes = 10;
    Begin(settings);
    auto& pilot = *run->GetAutopilot();
    auto& clock = run->GetEngine().Clock();
    double deliveredAt = -1, deliveredAtUnscaled = -1, creditedAt = -1, creditedAtUnscaled = -1;
    OnBus(EOrder::OnOrderSongDa, [&] {
        if (deliveredAt >= 0) return;
        deliveredAt = clock.Time();
        deliveredAtUnscaled = clock.UnscaledTime();
        // The information control, pressed right after the delivery.
        TarvoUIController::Ins->OnClickPopInfoBtn();
        pilot.pressedOperations.erase("OnClickStartBtn");
    });
    OnBus(EOrder::OnStartNextOrder, [&] {
        if (creditedAt >= 0) return;
        creditedAt = clock.Time();
        creditedAtUnscaled = clock.UnscaledTime();
    });
    ASSERT_TRUE(StepUntil([&] { return deliveredAt >= 0; }));
    for (int i = 0; i < 120; ++i) run->Step();
    EXPECT_LT(creditedAt, 0) << "credited while the intro panel was open";
    EXPECT_EQ(store->GetInt("shopping_coin", 0), 0);
    EXPECT_EQ(Time::TimeScale(), 0.0f);

    pilot.pressedOperations.insert("OnClickStartBtn");
    ASSERT_TRUE(StepUntil([&] { return creditedAt >= 0; }, 600));
    EXPECT_NEAR(creditedAt - deliveredAt, 0.6, 2.0 / 60);
    EXPECT_GT(creditedAtUnscaled - deliveredAtUnscaled, 2.0);
    EXPECT_EQ(store->GetInt("shopping_coin", 0), 20);
}

}  // namespace
