/*
 * Fills the table of levels and maps the stored level number onto one of its records. OnInit has
 * to run before CurLevelConfig is first asked for a record, and just once, because it appends to
 * the table.
 */
#include "logic/game_config_mgr.h"

#include <stdexcept>
#include <string>

#include "engine/settings/settings_store.h"

namespace Logic {
namespace {
constexpr const char* LevelKey = "CurLevelIndex";
// Has to match the number of records OnInit appends.
constexpr int LevelCount = 3;
}  // namespace

void GameConfigMgr::OnInit() {
    // Enemies stay at 0 and the coin target at its huge default, so three deliveries win this
    // level.
    LevelConfig first;
    first.BuyerMaxWaitDuration = 60;
    first.BuyerMinWaitDuration = 60;
    first.ShopMakeOrderDuration = 5;
    first.WinJudgeOrderCount = 3;

    LevelConfig second;
    second.EnemyNum = 10;
    second.OrderMoney = 40;
    second.BuyerMaxWaitDuration = 60;
    second.BuyerMinWaitDuration = 60;
    second.ShopMakeOrderDuration = 5;
    second.WinJudgeCoinNum = 100;
    second.FailJudgeIsCluedEnemy = true;

    LevelConfig third;
    third.EnemyNum = 20;
    third.OrderMoney = 40;
    third.BuyerMaxWaitDuration = 50;
    third.BuyerMinWaitDuration = 35;
    third.ShopMakeOrderDuration = 5;
    third.WinJudgeCoinNum = 200;
    third.FailJudgeIsCluedEnemy = true;

    allLevelConfig.push_back(first);
    allLevelConfig.push_back(second);
    allLevelConfig.push_back(third);
}

int GameConfigMgr::CurLevelIndex() const {
    int stored = SettingsStore::Main().GetInt(LevelKey, 0);
    // The remainder keeps the sign of the stored value: 3 gives 0, while -1 gives -1 and becomes 2
    // below.
    int index = stored % LevelCount;
    return index < 0 ? index + LevelCount : index;
}

void GameConfigMgr::SetCurLevelIndex(int value) {
    SettingsStore::Main().SetInt(LevelKey, value);
}

const LevelConfig& GameConfigMgr::CurLevelConfig() const {
    int index = CurLevelIndex();
    // The index lies in 0..2, so this catches a table not yet filled.
    if (index >= static_cast<int>(allLevelConfig.size()))
        throw std::out_of_range("level " + std::to_string(index) + " is not in the level table (" +
                                std::to_string(allLevelConfig.size()) + " levels)");
    return allLevelConfig[static_cast<size_t>(index)];
}

}  // namespace Logic
