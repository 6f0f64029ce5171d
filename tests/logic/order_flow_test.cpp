#include <set>

#include "tests/logic/delivery_fixture.h"

namespace DeliveryTest {
namespace {

using OrderFlow = City;

TEST_F(OrderFlow, AStartOpensOneOrderAtAnIdleBuyerAndShop) {
    Boot(3, 3);
    Notify(ELevelLife::OnLevelStart);
    ASSERT_EQ(Seen(EOrder::OnXiaDan), 1);
    Buyer* buyer = WaitingBuyer();
    ASSERT_NE(buyer, nullptr);
    EXPECT_EQ(BuyersIn(BuyerState::WaitOrder), 1);
    EXPECT_TRUE(buyer->objWaitMark->ActiveSelf());
    EXPECT_TRUE(buyer->objMapMark->ActiveSelf());
    ASSERT_NE(lastXiaDanShop, nullptr);
    for (auto* shop : shops) {
        bool target = shop == lastXiaDanShop;
        EXPECT_EQ(shop->CurState(), target ? ShopState::Making : ShopState::Idle);
        EXPECT_EQ(shop->objMakingMark->ActiveSelf(), target);
        EXPECT_EQ(shop->objMapMark->ActiveSelf(), target);
    }
    // The courier shows the full bar before it carries anything.
    EXPECT_TRUE(bar->ActiveSelf());
    EXPECT_FALSE(goods->ActiveSelf());
    EXPECT_EQ(fills[barFill], 1.0f);
    engine.RunFrames(1, Dt);
    EXPECT_EQ(lastWaitTotal, 60);
    EXPECT_LT(lastRemainder, 60.0f);
    EXPECT_GT(lastRemainder, 59.0f);
    EXPECT_FLOAT_EQ(fills[barFill], lastRemainder / 60.0f);
}

TEST_F(OrderFlow, WaitingTimeIsDrawnFromTheHalfOpenRangeOfTheLevel) {
    struct Case {
        int level, low, high;  // every draw in [low, high], both ends seen
    };
    for (Case c : {Case{0, 60, 60}, Case{2, 35, 49}}) {
        SCOPED_TRACE(c.level);
        if (!root) Boot(2, 2, 3, c.level);
        store->SetInt("CurLevelIndex", c.level);
        std::set<int> waits;
        std::set<Buyer*> chosenBuyers;
        std::set<Shop*> chosenShops;
        for (int i = 0; i < 300; ++i) {
            Notify(ELevelLife::OnLevelReset);
            Notify(ELevelLife::OnLevelStart);
            engine.RunFrames(1, Dt);
            waits.insert(lastWaitTotal);
            chosenBuyers.insert(WaitingBuyer());
            chosenShops.insert(lastXiaDanShop);
        }
        EXPECT_EQ(*waits.begin(), c.low);
        EXPECT_EQ(*waits.rbegin(), c.high);
        EXPECT_EQ(int(waits.size()), c.high - c.low + 1);
        EXPECT_EQ(chosenBuyers.size(), 2u);  // both buyers and both shops get orders
        EXPECT_EQ(chosenShops.size(), 2u);
    }
}

TEST_F(OrderFlow, ShopPreparesLinearlyForTheLevelsDurationThenWaits) {
    Boot(1, 1);
    Shop* shop = shops[0];
    Notify(ELevelLife::OnLevelStart);
    ASSERT_EQ(shop->CurState(), ShopState::Making);
    EXPECT_EQ(shop->curShopMakeDuration, 5);
    Seconds(2.5f);
    EXPECT_NEAR(fills[shop->imgFood.Get()], 0.5f, 0.01f);
    Seconds(2.4f);
    EXPECT_EQ(shop->CurState(), ShopState::Making);
    EXPECT_EQ(Seen(EOrder::OnMakeFinish), 0);
    Seconds(0.2f);
    EXPECT_EQ(shop->CurState(), ShopState::Wait);
    EXPECT_EQ(Seen(EOrder::OnMakeFinish), 1);
    EXPECT_EQ(fills[shop->imgFood.Get()], 1.0f);
    EXPECT_TRUE(shop->objMakingMark->ActiveSelf());
    EXPECT_TRUE(shop->objMapMark->ActiveSelf());
    // No time limit of its own: it waits until the courier comes.
    Seconds(30);
    EXPECT_EQ(shop->CurState(), ShopState::Wait);
    EXPECT_EQ(Seen(EOrder::OnMakeFinish), 1);
}

TEST_F(OrderFlow, PickUpAndDeliveryByTouch) {
    Boot(2, 2);
    creditDeliveries = false;
    Notify(ELevelLife::OnLevelStart);
    Shop* shop = lastXiaDanShop;
    Buyer* buyer = WaitingBuyer();
    Logic::Player& courier = Courier();

    courier.OnTouchNode(shop->Node());   // still making
    courier.OnTouchNode(buyer->Node());  // nothing to deliver
    EXPECT_EQ(Seen(EOrder::OnOrderNaDao) + Seen(EOrder::OnOrderSongDa), 0);

    Seconds(5.2f);
    ASSERT_EQ(shop->CurState(), ShopState::Wait);
    courier.OnTouchNode(shop->Node());
    EXPECT_EQ(Seen(EOrder::OnOrderNaDao), 1);
    EXPECT_TRUE(courier.IsHaveOrder());
    EXPECT_TRUE(goods->ActiveSelf());
    EXPECT_TRUE(bar->ActiveSelf());
    EXPECT_EQ(shop->CurState(), ShopState::Idle);
    EXPECT_FALSE(shop->objMakingMark->ActiveSelf());
    courier.OnTouchNode(shop->Node());  // carrying: a second pick-up is refused
    EXPECT_EQ(Seen(EOrder::OnOrderNaDao), 1);

    Buyer* other = buyers[0] == buyer ? buyers[1] : buyers[0];
    courier.OnTouchNode(other->Node());  // idle buyer
    EXPECT_EQ(Seen(EOrder::OnOrderSongDa), 0);
    courier.OnTouchNode(buyer->Node());
    EXPECT_EQ(Seen(EOrder::OnOrderSongDa), 1);
    EXPECT_FALSE(courier.IsHaveOrder());
    EXPECT_FALSE(goods->ActiveSelf());
    EXPECT_FALSE(bar->ActiveSelf());
    EXPECT_EQ(buyer->CurState(), BuyerState::Idle);
    EXPECT_FALSE(buyer->objWaitMark->ActiveSelf());
    EXPECT_EQ(Level().FinishOrderCount, 1);
    EXPECT_EQ(log.Count(LogLevel::Info, "完成一个订单！！！"), 1);
    Vec3 mark = buyer->objWaitMark->GetTransform().Position();
    EXPECT_EQ(CallCount("ui coin"), 1);
    EXPECT_EQ(CallCount("money " + std::to_string(int(mark.x)) + "," + std::to_string(int(mark.y)) +
                        "," + std::to_string(int(mark.z)) + " x20"),
              1);
    // The delivered order's countdown is stopped: it never times out. (No credit
    // here, so no next order is asked for.)
    Seconds(70);
    EXPECT_EQ(Seen(EOrder::OnOrderTimeOut), 0);
}

TEST_F(OrderFlow, ContactRuleByNameStateAndRunningLevel) {
    Boot(1, 1);
    Shop* shop = shops[0];
    Buyer* buyer = buyers[0];
    SceneNode* enemy = S().CreateNode("Enemy 7");
    SceneNode* sign = S().CreateNode("Shop sign");  // a shop's name but no shop
    enum Touched { TheShop, TheBuyer, AnEnemy, TheSign, ShopNamedEnemy };
    enum Sent { Nothing, NaDao, SongDa, Fail };
    using SS = ShopState;
    using BS = BuyerState;
    struct Case {
        const char* what;
        Touched touched;
        ShopState shopState;
        BuyerState buyerState;
        bool carrying, running;
        Sent sent;
    };
    // clang-format off
    const Case cases[] = {
        {"shop ready, empty",          TheShop,        SS::Wait,   BS::Idle,      false, true,  NaDao},
        {"shop making",                TheShop,        SS::Making, BS::Idle,      false, true,  Nothing},
        {"shop ready, carrying",       TheShop,        SS::Wait,   BS::Idle,      true,  true,  Nothing},
        {"shop ready, no level",       TheShop,        SS::Wait,   BS::Idle,      false, false, Nothing},
        {"shop name, no shop",         TheSign,        SS::Wait,   BS::Idle,      false, true,  Nothing},
        {"buyer waiting, carrying",    TheBuyer,       SS::Idle,   BS::WaitOrder, true,  true,  SongDa},
        {"buyer waiting, empty",       TheBuyer,       SS::Idle,   BS::WaitOrder, false, true,  Nothing},
        {"buyer idle, carrying",       TheBuyer,       SS::Idle,   BS::Idle,      true,  true,  Nothing},
        {"buyer waiting, no level",    TheBuyer,       SS::Idle,   BS::WaitOrder, true,  false, Nothing},
        {"enemy",                      AnEnemy,        SS::Idle,   BS::Idle,      false, true,  Fail},
        {"enemy, no level",            AnEnemy,        SS::Idle,   BS::Idle,      false, false, Nothing},
        // The shop rule is tried first, then the enemy rule.
        {"shop-enemy ready, empty",    ShopNamedEnemy, SS::Wait,   BS::Idle,      false, true,  NaDao},
        {"shop-enemy ready, carrying", ShopNamedEnemy, SS::Wait,   BS::Idle,      true,  true,  Fail},
        {"shop-enemy making",          ShopNamedEnemy, SS::Making, BS::Idle,      false, true,  Fail},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneNode* nodes[] = {&shop->Node(), &buyer->Node(), enemy, sign, &shop->Node()};
        SceneNode* node = nodes[c.touched];
        std::string oldName = node->name;
        if (c.touched == ShopNamedEnemy) node->name = "ShopEnemy";
        shop->SetCurState(c.shopState);
        buyer->SetCurState(c.buyerState);
        Courier().SetIsHaveOrder(c.carrying);
        Level().InGaming = c.running;
        seen.clear();
        Courier().OnTouchNode(*node);
        EXPECT_EQ(Seen(EOrder::OnOrderNaDao), c.sent == NaDao ? 1 : 0);
        EXPECT_EQ(Seen(EOrder::OnOrderSongDa), c.sent == SongDa ? 1 : 0);
        EXPECT_EQ(Seen(ELevelLife::OnLevelFail), c.sent == Fail ? 1 : 0);
        node->name = oldName;
    }
}

TEST_F(OrderFlow, TimeOutAtTheWaitingTimeCostsHalfTheMoneyAndOpensANewOrder) {
    Boot(2, 2);
    store->SetInt("shopping_coin", 5);
    Notify(ELevelLife::OnLevelStart);
    Shop* target = lastXiaDanShop;
    Seconds(5.2f);
    Courier().OnTouchNode(target->Node());  // carrying when the order runs out
    ASSERT_TRUE(Courier().IsHaveOrder());
    Seconds(54.5f);
    EXPECT_EQ(Seen(EOrder::OnOrderTimeOut), 0);
    Seconds(0.5f);
    ASSERT_EQ(Seen(EOrder::OnOrderTimeOut), 1);
    EXPECT_EQ(lastTimeOutShop, target);
    EXPECT_EQ(log.Count(LogLevel::Info, "订单超时！！！"), 1);
    // Half of 20, from the stored balance and the level total, not clamped at 0.
    EXPECT_EQ(CallCount("coin -5"), 1);
    EXPECT_EQ(store->GetInt("shopping_coin", 0), -5);
    EXPECT_EQ(Level().CurLevelCoinTotal, -10);
    EXPECT_TRUE(Level().InGaming);
    EXPECT_FALSE(Courier().IsHaveOrder());
    EXPECT_FALSE(goods->ActiveSelf());
    // The next order is open at once, with the bar shown full again.
    EXPECT_EQ(Seen(EOrder::OnXiaDan), 2);
    EXPECT_EQ(BuyersIn(BuyerState::WaitOrder), 1);
    EXPECT_NE(ShopIn(ShopState::Making), nullptr);
    EXPECT_TRUE(bar->ActiveSelf());
}

TEST_F(OrderFlow, TheTimedOutBuyerAndShopCanBeChosenAgainAtOnce) {
    Boot(1, 1);
    Notify(ELevelLife::OnLevelStart);
    Seconds(60.2f);
    ASSERT_EQ(Seen(EOrder::OnOrderTimeOut), 1);
    EXPECT_EQ(Seen(EOrder::OnXiaDan), 2);
    EXPECT_EQ(buyers[0]->CurState(), BuyerState::WaitOrder);
    EXPECT_TRUE(buyers[0]->objWaitMark->ActiveSelf());
    EXPECT_EQ(shops[0]->CurState(), ShopState::Making);
    // The new order waits its full time again.
    Seconds(59.6f);
    EXPECT_EQ(Seen(EOrder::OnOrderTimeOut), 1);
    Seconds(0.5f);
    EXPECT_EQ(Seen(EOrder::OnOrderTimeOut), 2);
    EXPECT_EQ(log.Count(LogLevel::Warning, ""), 0);
}

TEST_F(OrderFlow, AResetInTheMiddleOfPreparationEndsTheOrderSilently) {
    Boot(1, 1);
    Notify(ELevelLife::OnLevelStart);
    Seconds(2);
    Courier().GetTransform().SetPosition({40, 0, 7});
    Level().CurLevelCoinTotal = 30;
    Level().FinishOrderCount = 2;
    Notify(ELevelLife::OnLevelReset);
    EXPECT_EQ(shops[0]->CurState(), ShopState::Idle);
    EXPECT_FALSE(shops[0]->objMakingMark->ActiveSelf());
    EXPECT_EQ(buyers[0]->CurState(), BuyerState::Idle);
    EXPECT_FALSE(buyers[0]->objWaitMark->ActiveSelf());
    EXPECT_FALSE(bar->ActiveSelf());
    EXPECT_EQ(Courier().GetTransform().Position(), Vec3(0, 0, 0));
    EXPECT_EQ(Level().CurLevelCoinTotal, 0);
    EXPECT_EQ(Level().FinishOrderCount, 0);
    EXPECT_TRUE(Level().InGaming);  // a reset alone does not end the level
    Seconds(70);
    EXPECT_EQ(shops[0]->CurState(), ShopState::Idle);
    EXPECT_EQ(Seen(EOrder::OnMakeFinish), 0);
    EXPECT_EQ(Seen(EOrder::OnOrderTimeOut), 0);
    EXPECT_EQ(CallsStartingWith("coin"), 0);
}

TEST_F(OrderFlow, HandlersRunInStartUpOrder) {
    Boot(1, 1, 3, 1);
    // On a start: buyers, then enemies, then the level manager, then the map.
    bool orderOpen = false, enemiesThere = false, mapShown = true;
    onCall = [&](const std::string& call) {
        if (call != "sound music1 music loop") return;
        orderOpen = WaitingBuyer() != nullptr;
        enemiesThere = Logic::EnemyMgr::Ins->AllEnemy().size() == 10;
        mapShown = mapPanel->ActiveSelf();
    };
    Notify(ELevelLife::OnLevelStart);
    EXPECT_TRUE(orderOpen);
    EXPECT_TRUE(enemiesThere);
    EXPECT_FALSE(mapShown);
    EXPECT_TRUE(mapPanel->ActiveSelf());

    // On a delivery: the courier, then the buyer, then the level manager.
    Seconds(5.2f);
    bool buyerWaitedAtSound = false;
    int countAtCoins = -1;
    onCall = [&](const std::string& call) {
        if (call == "ui coin") buyerWaitedAtSound = buyers[0]->CurState() == BuyerState::WaitOrder;
        if (call.rfind("money", 0) == 0) countAtCoins = Level().FinishOrderCount;
    };
    Courier().OnTouchNode(shops[0]->Node());
    Courier().OnTouchNode(buyers[0]->Node());
    EXPECT_TRUE(buyerWaitedAtSound);
    EXPECT_EQ(countAtCoins, 0);
    EXPECT_EQ(Level().FinishOrderCount, 1);

    // On a time-out: the courier, the shop, the buyer manager, then the level
    // manager. With one shop the next order exists only if the shop was freed
    // first; the bar stays shown only if the courier hid it before that order.
    Seconds(1);
    ASSERT_NE(WaitingBuyer(), nullptr);
    bool nextOrderAtPenalty = false;
    onCall = [&](const std::string& call) {
        if (call.rfind("coin", 0) == 0) nextOrderAtPenalty = WaitingBuyer() != nullptr;
    };
    Seconds(60);
    ASSERT_EQ(Seen(EOrder::OnOrderTimeOut), 1);
    EXPECT_EQ(shops[0]->CurState(), ShopState::Making);
    EXPECT_TRUE(bar->ActiveSelf());
    EXPECT_TRUE(nextOrderAtPenalty);
}

TEST_F(OrderFlow, AnOrderAskedForWithNoIdleBuyerOpensNothing) {
    Boot(2, 1);
    Notify(ELevelLife::OnLevelStart);
    ASSERT_EQ(Seen(EOrder::OnXiaDan), 1);
    Shop* first = lastXiaDanShop;
    Notify(EOrder::OnStartNextOrder);  // the only buyer still waits
    EXPECT_EQ(Seen(EOrder::OnXiaDan), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, "no buyer is idle, no order opened"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);
    EXPECT_EQ(first->CurState(), ShopState::Making);
    EXPECT_EQ(int(ShopIn(ShopState::Idle) != nullptr), 1);
}

TEST_F(OrderFlow, AnOrderAskedForWithNoIdleShopOpensNothing) {
    Boot(1, 2);
    Notify(ELevelLife::OnLevelStart);
    Buyer* first = WaitingBuyer();
    ASSERT_NE(first, nullptr);
    Buyer* second = buyers[0] == first ? buyers[1] : buyers[0];
    Notify(EOrder::OnStartNextOrder);  // the only shop is busy
    EXPECT_EQ(Seen(EOrder::OnXiaDan), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, "no shop is idle, no order placed"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);
    EXPECT_EQ(second->CurState(), BuyerState::Idle);
    EXPECT_FALSE(second->objWaitMark->ActiveSelf());
    // The open order goes on as before and is the only one to run out.
    Seconds(60.2f);
    EXPECT_EQ(Seen(EOrder::OnOrderTimeOut), 1);
    EXPECT_EQ(BuyersIn(BuyerState::WaitOrder), 1);
}

// A wait shorter than the preparation: every order runs out while its goods are
// still being made. No shop may then turn to Wait on a stale countdown, neither
// the shop that gets the next order nor one left idle.
TEST_F(OrderFlow, ATimeOutDuringPreparationAlsoStopsThePreparation) {
    Boot(2, 1);
    auto& level = Logic::GameConfigMgr::Ins().allLevelConfig[0];
    level.BuyerMinWaitDuration = level.BuyerMaxWaitDuration = 2;
    Notify(ELevelLife::OnLevelStart);
    bool everWaited = false;
    for (int i = 0; i < 12 * 60; ++i) {
        engine.RunFrames(1, Dt);
        for (auto* shop : shops) everWaited = everWaited || shop->CurState() == ShopState::Wait;
    }
    EXPECT_GE(Seen(EOrder::OnOrderTimeOut), 5);
    EXPECT_FALSE(everWaited);
    EXPECT_EQ(Seen(EOrder::OnMakeFinish), 0);
    EXPECT_EQ(int(ShopIn(ShopState::Making) != nullptr), 1);
}

}  // namespace
}  // namespace DeliveryTest

namespace DeliveryTest {
namespace {

// The countdowns call their shop and buyer back; one destroyed in the middle of its countdown
// ends it, and nothing is called on it afterwards.
TEST_F(OrderFlow, AShopOrBuyerDestroyedDuringItsCountdownEndsTheCountdown) {
    Boot(3, 3);
    Notify(ELevelLife::OnLevelStart);
    Buyer* buyer = WaitingBuyer();
    ASSERT_NE(buyer, nullptr);
    ASSERT_NE(lastXiaDanShop, nullptr);
    Tween waiting = buyer->tweenerOnUpdateRemainderDuration;
    Tween making = lastXiaDanShop->tweenerOnUpdateRemainderDuration;
    ASSERT_TRUE(waiting.IsActive());
    ASSERT_TRUE(making.IsActive());
    int timeOuts = Seen(EOrder::OnOrderTimeOut);
    engine.GetScene().Destroy(&lastXiaDanShop->Node());
    engine.GetScene().Destroy(&buyer->Node());
    engine.RunFrames(1, Dt);
    EXPECT_FALSE(waiting.IsActive());
    EXPECT_FALSE(making.IsActive());
    engine.RunSeconds(70, Dt);  // past both countdowns' ends
    EXPECT_FALSE(waiting.IsComplete());
    EXPECT_EQ(Seen(EOrder::OnOrderTimeOut), timeOuts);
}

// The number the player reads is the whole wait minus the time waited on the game clock,
// whatever curve the countdown (and the bar it drives) follows.
TEST_F(OrderFlow, TheSecondsLeftAreTheWaitMinusTheTimeWaited) {
    Boot(2, 2);
    Notify(ELevelLife::OnLevelStart);
    Buyer* buyer = WaitingBuyer();
    ASSERT_NE(buyer, nullptr);
    float wait = float(buyer->CurOrderMaxWaitDuration());
    ASSERT_GT(wait, 20);
    EXPECT_NEAR(buyer->SecondsLeft(), wait, 1e-3);
    float waited = 0;
    for (float at : {wait / 4, wait / 2, wait - 10, wait - 0.5f}) {
        SCOPED_TRACE(at);
        Seconds(at - waited);
        waited = at;
        EXPECT_NEAR(buyer->SecondsLeft(), wait - at, Dt + 1e-3f);
        // The eased countdown is ahead of the clock until its very end.
        EXPECT_LT(buyer->RemainderDuration(), buyer->SecondsLeft());
    }
    Seconds(1);  // timed out; the next order counts from its own start
    ASSERT_EQ(Seen(EOrder::OnOrderTimeOut), 1);
    Buyer* next = WaitingBuyer();
    ASSERT_NE(next, nullptr);
    EXPECT_NEAR(next->SecondsLeft(), float(next->CurOrderMaxWaitDuration()), 1.0f);
}

}  // namespace
}  // namespace DeliveryTest
