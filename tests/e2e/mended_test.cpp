// The real game through two faults of the level's end: a delivery's credit still
// waiting when the level is lost or retried, and the open order of a lost level.
#include <gtest/gtest.h>

#include <fstream>

#include "core/events/event_mgr.h"
#include "engine/app/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_node.h"
#include "engine/time/frame_clock.h"
#include "logic/buyer_mgr.h"
#include "logic/enemy.h"
#include "logic/enemy_mgr.h"
#include "logic/game_config_mgr.h"
#include "logic/level_mgr.h"
#include "logic/player.h"
#include "tests/e2e/delivery_run_fixture.h"
#include "ui/tarvo_ui_controller.h"

namespace {

using Core::ELevelLife;
using Core::EOrder;
using E2E::GameRun;

void OnBus(uint16_t id, std::function<void()> fn) {
    auto handler = Core::EventHandler([fn](const Core::EventArgs&) { fn(); });
    if (id <= 6)
        Core::EventMgr::Ins().RegHandler(static_cast<ELevelLife>(id), handler);
    else
        Core::EventMgr::Ins().RegHandler(static_cast<EOrder>(id), handler);
}

int Popups(Scene& city, const std::string& name) {
    int n = 0;
    Transform& canvas = city.FindPath("/Canvas")->GetTransform();
    for (int i = 0; i < canvas.ChildCount(); ++i) {
        SceneNode& child = canvas.GetChild(i)->Node();
        n += child.name == name && child.ActiveInHierarchy();
    }
    return n;
}

// A monster met right after a delivery: the lose panel alone and the level index
// kept, but the delivery happened, so its coins are paid when due (without judging
// the lost level) and the run says so. The autopilot retries; the new attempt
// starts with one order and a level total of 0.
TEST_F(GameRun, AnEnemyContactWithinTheCreditsWaitLosesButKeepsTheCoins) {
    DeliveryRunSettings settings;
    settings.startLevel = 1;
    settings.maxMinutes = 10;
    Begin(settings);
    Scene& city = run->GetEngine().GetScene();
    bool touched = false;
    int balanceAtDelivery = 0;
    OnBus(uint16_t(EOrder::OnOrderSongDa), [&] {
        if (touched) return;
        touched = true;
        balanceAtDelivery = store->GetInt("shopping_coin", 0);
        Logic::Player::Ins->OnTouchNode(Logic::EnemyMgr::Ins->AllEnemy().front()->Node());
    });
    bool restarted = false;
    OnBus(uint16_t(ELevelLife::OnLevelRestart), [&] { restarted = true; });
    ASSERT_TRUE(StepUntil([&] { return touched; }, 60 * 60 * 3)) << out.str();
    for (int i = 0; i < 60; ++i) run->Step();  // well past the 0.6 s
    const int money = Logic::GameConfigMgr::Ins().CurLevelConfig().OrderMoney;
    const int balance = balanceAtDelivery + money;
    EXPECT_EQ(store->GetInt("shopping_coin", 0), balance);
    // Paid after the loss (the autopilot may have pressed retry meanwhile); Lines() waits
    // for the lines that wait for their change to be saved.
    std::string text;
    for (const auto& line : Lines()) text += line + "\n";
    const std::string credited = "\norder credited after the attempt ended: +" +
                                 std::to_string(money) + ", balance " + std::to_string(balance) +
                                 ", level total 0\n";
    size_t lost = text.find("level 2 lost\n");
    ASSERT_NE(lost, std::string::npos) << text;
    EXPECT_NE(text.find(credited, lost), std::string::npos) << text;
    EXPECT_EQ(run->Tally().won, 0);
    EXPECT_EQ(store->GetInt("CurLevelIndex", -1), 1);
    EXPECT_EQ(Popups(city, "WinPanel(Clone)"), 0);
    ASSERT_TRUE(StepUntil([&] { return restarted; }, 600)) << out.str();
    for (int i = 0; i < 60; ++i) run->Step();
    int waiting = 0;
    for (const auto& line : Lines()) waiting += line.rfind("order delivered", 0) == 0;
    EXPECT_EQ(waiting, 0) << out.str();
    EXPECT_EQ(Logic::LevelMgr::Ins().CurLevelCoinTotal, 0);
}

// Behind the lose panel nothing is charged, however long the player waits; the
// retry's order counts down again.
TEST_F(GameRun, ALostLevelChargesNoTimeOutBehindTheLosePanel) {
    std::string path = (dir.Path() / "lose.txt").string();
    std::ofstream(path) << "wait 5\nclick " << scene.startButton << "\nwait 30\nclick "
                        << "/Canvas/Intro2Panel(Clone)/Button\nwait 30\n"
                        << "wait 4200\n"
                        << "click /Canvas/LosePanel(Clone)/Button\nwait 120\n";
    DeliveryRunSettings settings;
    settings.script = path;
    settings.startLevel = 1;
    Begin(settings);
    store->SetInt("shopping_coin", 100);
    bool lost = false;
    OnBus(uint16_t(ELevelLife::OnLevelFail), [&] { lost = true; });
    ASSERT_TRUE(
        StepUntil([&] { return Logic::LevelMgr::Ins().InGaming && Time::TimeScale() == 1; }, 200));
    for (int i = 0; i < 60; ++i) run->Step();
    Logic::Player::Ins->OnTouchNode(Logic::EnemyMgr::Ins->AllEnemy().front()->Node());
    ASSERT_TRUE(lost);
    // Seventy seconds behind the lose panel: beyond the order's 60 s of waiting.
    for (int i = 0; i < 4200; ++i) run->Step();
    EXPECT_EQ(run->Tally().timedOut, 0);
    EXPECT_EQ(store->GetInt("shopping_coin", 0), 100);
    while (run->Step()) {
    }
    EXPECT_TRUE(Logic::LevelMgr::Ins().InGaming) << out.str();
    // The retry's order counts down again.
    float left = -1;
    for (auto& buyer : Logic::BuyerMgr::Ins->AllBuyer())
        if (buyer->CurState() == Logic::BuyerState::WaitOrder) left = buyer->RemainderDuration();
    EXPECT_GT(left, 55);
    EXPECT_LT(left, 59);
    EXPECT_TRUE(LoggedErrors().empty());
}

}  // namespace
