/*
 * Boots the City fixture and checks what start-up leaves behind: the number of handlers on the
 * event bus for each identifier, the idle state and hidden marks of shops and buyers, and who is
 * entered in the managers' lists. Most of the setup happens in Boot, so anything that has to
 * differ at start is put in beforeStart first. The last test does without Boot and builds a scene
 * that is too small on purpose.
 */
#include "tests/logic/delivery_fixture.h"

namespace DeliveryTest {
namespace {

using StartUp = City;

TEST_F(StartUp, EveryManagerRegistersItsHandlersOnceAtStart) {
    Boot(3, 2);
    auto& bus = Core::EventMgr::Ins();
    // The fixture's own watchers come on top: one per watched identifier.
    const int shops = 3, buyers = 2;
    struct Row {
        int key, handlers, watchers;
    };
    // Each row gives the expected handlers without the fixture's own watcher, which is added at
    // the check. For key 3 that is 1 + 3 + 2 + 2 = 8 handlers, and with one watcher the bus must
    // report 9. A second registration by a single shop would already make it 10.
    const Row rows[] = {
        {0, 4, 1},                       // buyers, enemies, level, map
        {1, 2, 1},                       // level, map
        {2, buyers + 2, 1},              // buyers, level, map
        {3, 1 + shops + buyers + 2, 1},  // courier, shops, buyers, enemies, level
        {4, 4, 0},                       // as the start
        {5, 4, 0},                       // as the start
        {7, 1 + shops, 1},               // courier, shops
        {8, 1 + buyers + 1, 1},          // courier, buyers, level
        {9, 1 + shops, 1},               // courier, shops
        {10, 1 + shops + 1 + 1, 1},      // courier, shops, buyer manager, level
        {11, 0, 1},                      // nobody handles it
        {12, 1, 1},                      // buyer manager
        {13, 1, 1},                      // courier
    };
    for (const Row& r : rows) {
        // Keys up to 6 are cast to the level events and higher ones to the order events, because
        // HandlerCount is overloaded on the enum type.
        int count = r.key <= 6 ? bus.HandlerCount(static_cast<ELevelLife>(r.key))
                               : bus.HandlerCount(static_cast<EOrder>(r.key));
        EXPECT_EQ(count, r.handlers + r.watchers) << "identifier " << r.key;
    }
    EXPECT_EQ(Logic::GameConfigMgr::Ins().allLevelConfig.size(), 3u);
    EXPECT_EQ(CallCount("screens"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);
}

TEST_F(StartUp, ActorsStartIdleWithTheirMarksHiddenAndIconsSet) {
    Boot(2, 2);
    for (auto* shop : shops) {
        EXPECT_EQ(shop->CurState(), ShopState::Idle);
        EXPECT_FALSE(shop->objMakingMark->ActiveSelf());
        EXPECT_FALSE(shop->objMapMark->ActiveSelf());
        EXPECT_EQ(shop->imgFoodBG->name, "Image (1)");
        EXPECT_EQ(shop->imgFood->name, "Image");
        for (SceneNode* n : {shop->objMapMark.Get(), shop->imgFoodBG.Get(), shop->imgFood.Get()})
            EXPECT_EQ(sprites[n], shop->spriteFoodIcon);
    }
    ASSERT_EQ(facing.size(), 2u);
    EXPECT_EQ(facing[0]->name, "RemainderWaitBar");
    for (auto* buyer : buyers) {
        EXPECT_EQ(buyer->CurState(), BuyerState::Idle);
        EXPECT_FALSE(buyer->objWaitMark->ActiveSelf());
        EXPECT_FALSE(buyer->objMapMark->ActiveSelf());
    }
    EXPECT_FALSE(goods->ActiveSelf());
    EXPECT_FALSE(bar->ActiveSelf());
    EXPECT_FALSE(mapPanel->ActiveSelf());
    EXPECT_FALSE(Level().InGaming);
}

TEST_F(StartUp, ActorsOnInactiveNodesAtStartTakeNoPart) {
    // This has to be set before Boot, since the nodes must already be inactive when the managers
    // collect their actors.
    beforeStart = [this] {
        buyers[1]->Node().SetActive(false);
        shops[0]->Node().SetActive(false);
    };
    Boot(2, 2);
    ASSERT_EQ(Logic::BuyerMgr::Ins->AllBuyer().size(), 1u);
    ASSERT_EQ(Logic::ShopsMgr::Ins->AllShop().size(), 1u);
    // Switching the nodes on again shows that membership is settled at start: an active node alone
    // does not bring its actor back in.
    buyers[1]->Node().SetActive(true);
    shops[0]->Node().SetActive(true);
    // Repeated because one round proves little: if the choice among actors varies, a wrongly
    // listed buyer or shop gets twenty chances to be picked.
    for (int i = 0; i < 20; ++i) {
        Notify(ELevelLife::OnLevelReset);
        Notify(ELevelLife::OnLevelStart);
        EXPECT_EQ(buyers[0]->CurState(), BuyerState::WaitOrder);
        EXPECT_EQ(lastXiaDanShop, shops[1]);
    }
    EXPECT_EQ(buyers[1]->CurState(), BuyerState::Idle);
}

// A missing scene child abandons start-up with an error naming the node and the path.
TEST_F(StartUp, AMissingChildIsReportedWithTheNodeAndPath) {
    // Player is created without any children, so its start-up fails at the child named in the
    // expected message.
    root = S().CreateNode("GameRoot");
    root->AddComponent<GameRoot>();
    SceneNode* p = S().CreateNode("Player");
    p->AddComponent<Logic::Player>();
    engine.RunFrames(1, Dt);
    EXPECT_EQ(log.Count(LogLevel::Error, "/Player has no child at 'RemainderDurationBar'"), 1);
}

}  // namespace
}  // namespace DeliveryTest
