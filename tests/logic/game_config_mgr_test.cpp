/*
 * Checks the level table and the stored level index that selects a row from it. Each test gets its
 * own settings store in a temporary directory, made the main store before the shared config object
 * is initialised. Indexes are then written through the config and read back both raw from the
 * store and reduced to a valid row.
 */
#include "logic/game_config_mgr.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/settings/settings_store.h"

using Logic::GameConfigMgr;

namespace {

struct ConfigFixture : ::testing::Test {
    // The process id keeps test processes running at the same time out of each other's directory.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tarvo-config-" + std::to_string(getpid()));
    std::unique_ptr<SettingsStore> store = SettingsStore::Open(dir);
    GameConfigMgr& config = GameConfigMgr::Ins();
    void SetUp() override {
        SettingsStore::SetMain(store.get());
        config.OnInit();
    }
    void TearDown() override {
        // Teardown runs in this order so that the global pointer is dropped before the store it
        // refers to, and the store before its directory.
        SettingsStore::SetMain(nullptr);
        store.reset();
        std::filesystem::remove_all(dir);
    }
};

TEST_F(ConfigFixture, TableHoldsTheThreeLevelsInOrder) {
    ASSERT_EQ(config.allLevelConfig.size(), 3u);
    struct Row {
        int enemies, money, maxWait, minWait, make, coins, orders;
        bool clued;
    };
    // In each row one win target is far out of reach, so the other decides: 3 orders in the first
    // level, 100 and 200 coins in the later two.
    const Row rows[] = {
        {0, 20, 60, 60, 5, 100000000, 3, false},
        {10, 40, 60, 60, 5, 100, 100000000, true},
        {20, 40, 50, 35, 5, 200, 100000000, true},
    };
    for (size_t i = 0; i < 3; ++i) {
        const auto& c = config.allLevelConfig[i];
        const Row& r = rows[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(c.EnemyNum, r.enemies);
        EXPECT_EQ(c.OrderMoney, r.money);
        EXPECT_EQ(c.BuyerMaxWaitDuration, r.maxWait);
        EXPECT_EQ(c.BuyerMinWaitDuration, r.minWait);
        EXPECT_EQ(c.ShopMakeOrderDuration, r.make);
        EXPECT_EQ(c.WinJudgeCoinNum, r.coins);
        EXPECT_EQ(c.WinJudgeOrderCount, r.orders);
        EXPECT_EQ(c.FailJudgeIsCluedEnemy, r.clued);
    }
}

TEST_F(ConfigFixture, StoredIndexReadsModuloThreeAndNegativeValuesStayInRange) {
    EXPECT_EQ(config.CurLevelIndex(), 0);  // first run: no key
    EXPECT_EQ(config.CurLevelConfig().WinJudgeOrderCount, 3);
    // For -4 the C++ remainder by 3 is -1, which is no valid index; the expected read is 2, one
    // full turn higher.
    const std::pair<int, int> cases[] = {{1, 1}, {2, 2}, {3, 0}, {4, 1}, {-1, 2}, {-3, 0}, {-4, 2}};
    for (auto [stored, read] : cases) {
        config.SetCurLevelIndex(stored);
        // The fallback 99 is none of the stored values, so a key that was never written would fail
        // here.
        EXPECT_EQ(store->GetInt("CurLevelIndex", 99), stored);  // written unchanged
        EXPECT_EQ(config.CurLevelIndex(), read) << stored;
        EXPECT_EQ(&config.CurLevelConfig(), &config.allLevelConfig[static_cast<size_t>(read)]);
    }
    config.SetCurLevelIndex(1);
    EXPECT_EQ(config.CurLevelConfig().OrderMoney, 40);
    EXPECT_EQ(config.CurLevelConfig().WinJudgeCoinNum, 100);
}

}  // namespace
