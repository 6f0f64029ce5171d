#include "app/run_modes.h"

#include <cstdio>

#include "app/delivery_run.h"
#include "engine/app/engine.h"
#include "engine/log/log.h"
#include "logic/game_config_mgr.h"
#include "logic/game_root.h"

namespace {

// Until the delivery scene lands, the run shows what the foundation does: the
// game root starts, the level table is built and the current level is read
// from the settings store.
int RunFoundationDemo(const Options& options) {
    Engine engine;
    engine.GetScene().CreateNode("GameRoot")->AddComponent<GameRoot>();
    int frames = options.frames > 0 ? options.frames : 60;
    engine.RunFrames(frames);
    auto& config = Logic::GameConfigMgr::Ins();
    if (options.level) config.SetCurLevelIndex(*options.level);
    const auto& level = config.CurLevelConfig();
    std::printf(
        "tarvo: the %s mode is not playable yet; the foundation demo ran %d frames headless\n",
        options.mode.c_str(), frames);
    std::printf(
        "level %d: enemies %d, order money %d, wait %d-%d s, win at %d coins or %d orders\n",
        config.CurLevelIndex() + 1, level.EnemyNum, level.OrderMoney, level.BuyerMinWaitDuration,
        level.BuyerMaxWaitDuration, level.WinJudgeCoinNum, level.WinJudgeOrderCount);
    return 0;
}

}  // namespace

int RunMode(const Options& options) {
    if (options.mode == "delivery") return RunDelivery(options);
    return RunFoundationDemo(options);
}
