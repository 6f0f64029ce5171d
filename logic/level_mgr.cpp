#include "logic/level_mgr.h"

#include <string>

#include "core/events/event_mgr.h"
#include "core/util/util_number.h"
#include "engine/log/log.h"
#include "engine/settings/settings_store.h"
#include "logic/game_config_mgr.h"
#include "logic/presentation_hooks.h"

namespace Logic {
namespace {
// The game-screen controller keeps the coin balance under this key.
constexpr const char* CoinKey = "shopping_coin";
}  // namespace

void LevelMgr::OnInit() {
    using Core::ELevelLife;
    using Core::EOrder;
    using H = Core::EventHandler;
    auto& bus = Core::EventMgr::Ins();
    bus.RegHandler(EOrder::OnOrderSongDa, H::Bind(this, &LevelMgr::OnOrderSongDa));
    bus.RegHandler(EOrder::OnOrderTimeOut, H::Bind(this, &LevelMgr::OnOrderTimeOut));
    bus.RegHandler(ELevelLife::OnLevelWin, H::Bind(this, &LevelMgr::OnGameWin));
    bus.RegHandler(ELevelLife::OnLevelFail, H::Bind(this, &LevelMgr::OnGameFail));
    bus.RegHandler(ELevelLife::OnLevelStart, H::Bind(this, &LevelMgr::OnLevelStart));
    bus.RegHandler(ELevelLife::OnLevelRestart, H::Bind(this, &LevelMgr::OnLevelStart));
    bus.RegHandler(ELevelLife::OnStartNextLevel, H::Bind(this, &LevelMgr::OnStartNextLevel));
    bus.RegHandler(ELevelLife::OnLevelReset, H::Bind(this, &LevelMgr::OnLevelReset));
}

// Judging waits for the delayed credit, which calls WinJudge.
void LevelMgr::OnOrderSongDa(const Core::EventArgs&) {
    Log::Info("完成一个订单！！！");
    ++FinishOrderCount;
}

// Neither the balance nor the level total is clamped at 0; both stop at the
// limits of the stored integer instead of wrapping round.
void LevelMgr::OnOrderTimeOut(const Core::EventArgs&) {
    Log::Info("订单超时！！！");
    int penalty = GameConfigMgr::Ins().CurLevelConfig().OrderMoney / 2;
    int balance = SettingsStore::Main().GetInt(CoinKey, 0);
    PresentationHooks::Ins().SetCoin(Util::SaturatingAdd(balance, -penalty));
    CurLevelCoinTotal = Util::SaturatingAdd(CurLevelCoinTotal, -penalty);
}

void LevelMgr::OnLevelReset(const Core::EventArgs&) {
    CurLevelCoinTotal = 0;
    FinishOrderCount = 0;
}

// The counters are not cleared here: every start after the first follows a reset.
void LevelMgr::OnLevelStart(const Core::EventArgs&) {
    auto& config = GameConfigMgr::Ins();
    Log::Info("第   " + std::to_string(config.CurLevelIndex()) + "   关开始！！！");
    InGaming = true;
    const char* music = config.CurLevelIndex() == 2 ? "music2" : "music1";
    PresentationHooks::Ins().PlaySoundByName(music, GameAudioSource::BackgroundMusic, true);
}

void LevelMgr::OnStartNextLevel(const Core::EventArgs& args) {
    PresentationHooks::Ins().PopLevelInfo(GameConfigMgr::Ins().CurLevelIndex());
    OnLevelStart(args);
}

// The stored level stays, so a retry plays the same level.
void LevelMgr::OnGameFail(const Core::EventArgs&) {
    Log::Info("游戏失败！！！");
    PresentationHooks::Ins().PlaySoundByName("lose", GameAudioSource::EffectSource, false);
    PresentationHooks::Ins().PopFailPanel();
    InGaming = false;
    // The end of a level is a moment progress must reach the disk.
    SettingsStore::FlushMainInBackground();
}

// After the third level the stored 3 reads as the first level again.
void LevelMgr::OnGameWin(const Core::EventArgs&) {
    Log::Info("游戏胜利！！！");
    auto& config = GameConfigMgr::Ins();
    config.SetCurLevelIndex(config.CurLevelIndex() + 1);
    // Handed to the writer before anyone hears of the win; the run's report tells
    // of it once it is in the file.
    SettingsStore::FlushMainInBackground();
    PresentationHooks::Ins().PlaySoundByName("win", GameAudioSource::EffectSource, false);
    PresentationHooks::Ins().PopWinPanel();
    InGaming = false;
}

// Reaching a target exactly wins.
void LevelMgr::WinJudge() {
    const LevelConfig& level = GameConfigMgr::Ins().CurLevelConfig();
    if (FinishOrderCount < level.WinJudgeOrderCount && CurLevelCoinTotal < level.WinJudgeCoinNum)
        Core::EventMgr::Ins().Notify(Core::EOrder::OnStartNextOrder);
    else
        Core::EventMgr::Ins().Notify(Core::ELevelLife::OnLevelWin);
}

}  // namespace Logic
