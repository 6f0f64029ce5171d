// A delivery scene written as a file: the rules find what they expect in it and play a level.
#include <gtest/gtest.h>

#include "core/events/event_mgr.h"
#include "engine/app/engine.h"
#include "engine/log/log.h"
#include "engine/scene/scene_loader.h"
#include "engine/settings/settings_store.h"
#include "logic/buyer_mgr.h"
#include "logic/enemy_mgr.h"
#include "logic/level_mgr.h"
#include "logic/logic_components.h"
#include "logic/map_view_ui.h"
#include "logic/player.h"
#include "logic/shops_mgr.h"
#include "tests/temp_dir.h"

namespace {

// The scene contract of the delivery rules as a scene file sets it.
TEST(DeliveryScene, AFileSceneStartsTheGameAndPlaysALevel) {
    TempDir dir;
    auto store = SettingsStore::Open(dir.Path());
    SettingsStore::SetMain(store.get());
    // The index is stored before the scene loads. Index 1 is the level with ten enemies and a
    // five-second preparation, on which the checks below depend; at index 0 no enemy would be
    // placed.
    store->SetInt("CurLevelIndex", 1);
    RegisterLogicComponents();
    Engine engine;
    LogCapture log;
    std::vector<std::string> errors;
    ASSERT_TRUE(SceneLoader::Load(std::string(TARVO_TEST_FIXTURES) + "/scenes/delivery_small.json",
                                  engine.GetScene(), &errors))
        << (errors.empty() ? "" : errors[0]);
    engine.RunFrames(1);
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);

    auto& player = *Logic::Player::Ins;
    EXPECT_EQ(player.startPos, Vec3(1, 0, 2));
    EXPECT_EQ(player.objGoods->name, "Goods");
    ASSERT_EQ(Logic::ShopsMgr::Ins->AllShop().size(), 1u);
    ASSERT_EQ(Logic::BuyerMgr::Ins->AllBuyer().size(), 1u);
    EXPECT_EQ(Logic::EnemyMgr::Ins->allBirthPoint.size(), 1u);

    Core::EventMgr::Ins().Notify(Core::ELevelLife::OnLevelStart);
    Logic::Shop& shop = *Logic::ShopsMgr::Ins->AllShop()[0];
    Logic::Buyer& buyer = *Logic::BuyerMgr::Ins->AllBuyer()[0];
    EXPECT_EQ(buyer.CurState(), Logic::BuyerState::WaitOrder);
    EXPECT_EQ(shop.CurState(), Logic::ShopState::Making);
    EXPECT_TRUE(shop.objMakingMark->ActiveSelf());
    ASSERT_EQ(Logic::EnemyMgr::Ins->AllEnemy().size(), 10u);
    EXPECT_EQ(Logic::EnemyMgr::Ins->AllEnemy()[0]->Node().name, "EnemyTemplate(Clone)");
    // The scene has a single birth point, so placement has no choice to make and one exact
    // position can be expected.
    EXPECT_EQ(Logic::EnemyMgr::Ins->AllEnemy()[0]->GetTransform().Position(), Vec3(30, 0, 40));

    // Preparation takes 5 seconds, so 5.2 leaves the shop ready. The touches must then go shop
    // first, buyer second: a shop still making hands nothing over, and a buyer is served only by a
    // courier that carries an order.
    engine.RunSeconds(5.2f);
    player.OnTouchNode(shop.Node());
    player.OnTouchNode(buyer.Node());
    EXPECT_EQ(Logic::LevelMgr::Ins().FinishOrderCount, 1);
    // Cleared while the store still exists, so the global pointer does not outlive the local
    // object it refers to.
    SettingsStore::SetMain(nullptr);
}

}  // namespace
