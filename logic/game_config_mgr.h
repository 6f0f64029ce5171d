// The level table and the persisted index of the current level.
#pragma once

#include <vector>

#include "core/tessel/singleton.h"
#include "logic/level_config.h"

namespace Logic {

class GameConfigMgr final : public Tessel::Singleton<GameConfigMgr> {
public:
    // Appends the three built-in levels.
    void OnInit();

    // The stored "CurLevelIndex" modulo 3 (0 when absent). A negative stored value
    // reads as its non-negative remainder.
    int CurLevelIndex() const;
    // Stores the value unchanged; the store is flushed by the coin balance write.
    void SetCurLevelIndex(int value);
    // The record of the current index, read from the store on each call.
    const LevelConfig& CurLevelConfig() const;

    std::vector<LevelConfig> allLevelConfig;

private:
    friend class Tessel::Singleton<GameConfigMgr>;
    GameConfigMgr() = default;
};

}  // namespace Logic
