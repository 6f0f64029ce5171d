// The tuning record of one level of the delivery game.
#pragma once

namespace Logic {

struct LevelConfig {
    int EnemyNum = 0;                    // enemies spawned when the level starts
    int OrderMoney = 20;                 // coins per delivered order; half is lost on a time-out
    int BuyerMaxWaitDuration = 0;        // seconds, exclusive upper bound of a buyer's wait
    int BuyerMinWaitDuration = 0;        // seconds, inclusive lower bound
    int ShopMakeOrderDuration = 0;       // seconds a shop takes to prepare an order
    int WinJudgeCoinNum = 100000000;     // level coin total that wins (the default never does)
    int WinJudgeOrderCount = 100000000;  // delivered orders that win
    bool FailJudgeIsCluedEnemy = false;  // recorded; touching an enemy fails any running level
};

}  // namespace Logic
