/*
 * Plays levels through to a win, a loss or the next level and checks what each outcome does to
 * progress, coins, sound and panels. Level events are sent to a booted city, time is advanced past
 * order countdowns, and deliveries feed the order count and coin total that the win check reads.
 * The city records events and outside calls, and the tests count those records, clearing them
 * where only later ones matter.
 */
#include "tests/logic/delivery_fixture.h"

namespace DeliveryTest {
namespace {

using Levels = City;

TEST_F(Levels, WinJudgeComparesBothTargetsStrictly) {
    Boot(1, 1);
    struct Case {
        int level, orders, coins;
        bool win;
    };
    // The cases sit on both sides of each target: 99 coins are too few in the second level and
    // exactly 100 win. Fifty orders do not help there, just as 5000 coins do not help in the
    // first.
    const Case cases[] = {
        {0, 2, 0, false},  {0, 3, 0, true},    {0, 2, 5000, false},  // coins play no part
        {0, 4, -30, true}, {1, 0, 99, false},  {1, 0, 100, true},   {1, 50, -20, false},
        {1, 0, 140, true}, {2, 0, 199, false}, {2, 0, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.orders << " " << c.coins);
        store->SetInt("CurLevelIndex", c.level);
        Level().FinishOrderCount = c.orders;
        Level().CurLevelCoinTotal = c.coins;
        // Counts add up over the whole test, so each case starts from an empty record.
        seen.clear();
        Level().WinJudge();
        EXPECT_EQ(Seen(ELevelLife::OnLevelWin), c.win ? 1 : 0);
        EXPECT_EQ(Seen(EOrder::OnStartNextOrder), c.win ? 0 : 1);
    }
}

TEST_F(Levels, StartLogsTheIndexAndPlaysTheLevelsMusic) {
    Boot(1, 1);
    struct Case {
        int stored;
        const char* line;
        const char* music;
    };
    // A stored 3 is read as index 0, so the last case must log level 0 and play the first level's
    // music.
    const Case cases[] = {{0, "第   0   关开始！！！", "sound music1 music loop"},
                          {1, "第   1   关开始！！！", "sound music1 music loop"},
                          {2, "第   2   关开始！！！", "sound music2 music loop"},
                          {3, "第   0   关开始！！！", "sound music1 music loop"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        store->SetInt("CurLevelIndex", c.stored);
        Notify(ELevelLife::OnLevelReset);
        // A reset leaves this flag as it was, so it is cleared by hand; otherwise the check after
        // the restart could pass on an old value.
        Level().InGaming = false;
        log.Clear();
        calls.clear();
        Notify(ELevelLife::OnLevelRestart);
        EXPECT_TRUE(Level().InGaming);
        EXPECT_EQ(log.Count(LogLevel::Info, c.line), 1);
        EXPECT_EQ(calls, std::vector<std::string>{c.music});  // a retry shows no intro panel
    }
}

TEST_F(Levels, FirstLevelIsWonByTheThirdDeliveryDespiteTimeOuts) {
    Boot(2, 2);
    store->SetInt("shopping_coin", 100);
    Notify(ELevelLife::OnLevelStart);
    Seconds(60.2f);  // one order runs out
    ASSERT_EQ(Seen(EOrder::OnOrderTimeOut), 1);
    // The time-out costs half of the 20 an order pays, but leaves the order count alone, so three
    // deliveries still win.
    EXPECT_EQ(Level().CurLevelCoinTotal, -10);
    DeliverOne();
    DeliverOne();
    // Each delivery that does not win asks for the next order. The third wins instead, so this
    // count stays at 2 below.
    EXPECT_EQ(Seen(EOrder::OnStartNextOrder), 2);
    EXPECT_EQ(Seen(ELevelLife::OnLevelWin), 0);
    EXPECT_TRUE(Level().InGaming);
    DeliverOne();
    EXPECT_EQ(Level().FinishOrderCount, 3);
    EXPECT_EQ(Seen(ELevelLife::OnLevelWin), 1);
    EXPECT_EQ(Seen(EOrder::OnStartNextOrder), 2);
    EXPECT_FALSE(Level().InGaming);
    EXPECT_EQ(log.Count(LogLevel::Info, "游戏胜利！！！"), 1);
    EXPECT_EQ(store->GetInt("CurLevelIndex", -1), 1);
    // 100 at the start, 10 lost to the time-out and 60 earned make 150.
    EXPECT_EQ(store->GetInt("shopping_coin", 0), 100 - 10 + 3 * 20);
    EXPECT_EQ(CallCount("sound win effect"), 1);
    EXPECT_EQ(CallCount("winPanel"), 1);
    EXPECT_FALSE(mapPanel->ActiveSelf());
    EXPECT_EQ(WaitingBuyer(), nullptr);  // no order after the win
}

TEST_F(Levels, SecondLevelIsWonWhenTheCoinTotalReachesItsTarget) {
    Boot(2, 2, 3, 1);
    Notify(ELevelLife::OnLevelStart);
    Seconds(60.2f);
    ASSERT_EQ(Seen(EOrder::OnOrderTimeOut), 1);
    EXPECT_EQ(Level().CurLevelCoinTotal, -20);  // half of 40
    DeliverOne();
    DeliverOne();
    // -20 + 40 + 40 = 60, still short of 100. The third delivery brings the total to exactly 100,
    // and reaching the target is enough.
    EXPECT_EQ(Level().CurLevelCoinTotal, 60);
    EXPECT_EQ(Seen(ELevelLife::OnLevelWin), 0);
    DeliverOne();
    EXPECT_EQ(Level().CurLevelCoinTotal, 100);
    EXPECT_EQ(Seen(ELevelLife::OnLevelWin), 1);
    EXPECT_EQ(store->GetInt("CurLevelIndex", -1), 2);
}

TEST_F(Levels, NextLevelAfterTheThirdStartsOverAtTheFirst) {
    Boot(1, 1, 3, 2);
    Notify(ELevelLife::OnLevelStart);
    Notify(ELevelLife::OnLevelWin);
    // The index is stored as 3, not wrapped to 0; the reduction happens when it is read, so the
    // next start plays level 0.
    EXPECT_EQ(store->GetInt("CurLevelIndex", -1), 3);
    calls.clear();
    log.Clear();
    Notify(ELevelLife::OnLevelReset);
    Notify(ELevelLife::OnStartNextLevel);
    // Moving on to a next level shows the level info before the music, which a restart does not.
    EXPECT_EQ(calls, (std::vector<std::string>{"levelInfo 0", "sound music1 music loop"}));
    EXPECT_EQ(log.Count(LogLevel::Info, "第   0   关开始！！！"), 1);
    EXPECT_TRUE(Level().InGaming);
    EXPECT_TRUE(mapPanel->ActiveSelf());
    EXPECT_NE(WaitingBuyer(), nullptr);
}

TEST_F(Levels, TouchingAnEnemyLosesTheLevelOnce) {
    Boot(1, 1, 3, 1);
    store->SetInt("shopping_coin", 0);
    Notify(ELevelLife::OnLevelStart);
    ASSERT_EQ(Logic::EnemyMgr::Ins->AllEnemy().size(), 10u);
    Seconds(5.2f);
    // The goods are picked up before the enemy is touched, so the later touch of the waiting buyer
    // would deliver if the level were still running.
    Courier().OnTouchNode(shops[0]->Node());
    SceneNode& enemy = Logic::EnemyMgr::Ins->AllEnemy()[0]->Node();
    Courier().OnTouchNode(enemy);
    EXPECT_EQ(Seen(ELevelLife::OnLevelFail), 1);
    EXPECT_FALSE(Level().InGaming);
    EXPECT_EQ(log.Count(LogLevel::Info, "游戏失败！！！"), 1);
    EXPECT_EQ(CallCount("sound lose effect"), 1);
    EXPECT_EQ(CallCount("failPanel"), 1);
    EXPECT_FALSE(mapPanel->ActiveSelf());
    EXPECT_EQ(store->GetInt("CurLevelIndex", -1), 1);  // a retry plays the same level

    // Nothing counts once the level is lost ...
    Courier().OnTouchNode(enemy);
    Courier().OnTouchNode(buyers[0]->Node());
    EXPECT_EQ(Seen(ELevelLife::OnLevelFail), 1);
    EXPECT_EQ(Seen(EOrder::OnOrderSongDa), 0);
    // ... and the open order, which the player can no longer serve, neither runs
    // out nor costs money behind the lose panel.
    Seconds(55);
    // 5.2 seconds before the loss and 55 after it exceed the 60-second wait, so a countdown still
    // running would have ended by now.
    EXPECT_EQ(Seen(EOrder::OnOrderTimeOut), 0);
    EXPECT_EQ(store->GetInt("shopping_coin", 0), 0);
    EXPECT_EQ(Seen(EOrder::OnXiaDan), 1);
}

}  // namespace
}  // namespace DeliveryTest
