// The level being played: running flag, delivered orders and coin total, the
// time-out penalty, the win judge and the lifecycle reactions (music, panels,
// advancing the stored level after a win).
#pragma once

#include "core/events/event_args.h"
#include "core/tessel/singleton.h"

namespace Logic {

class LevelMgr final : public Tessel::Singleton<LevelMgr> {
public:
    // Registers the bus handlers (deliveries, time-outs, win, fail, start, restart,
    // next level, reset, in that order).
    void OnInit();

    // After each credited delivery: the next order, or the win once either target
    // of the current level is reached.
    void WinJudge();

    void OnOrderSongDa(const Core::EventArgs&);
    void OnOrderTimeOut(const Core::EventArgs&);
    void OnGameWin(const Core::EventArgs&);
    void OnGameFail(const Core::EventArgs&);
    void OnLevelStart(const Core::EventArgs&);
    void OnStartNextLevel(const Core::EventArgs&);
    void OnLevelReset(const Core::EventArgs&);

    int FinishOrderCount = 0;   // orders delivered in this attempt
    bool InGaming = false;      // a level is being played; the courier only reacts then
    int CurLevelCoinTotal = 0;  // coins earned in this attempt; may fall below 0

private:
    friend class Tessel::Singleton<LevelMgr>;
    LevelMgr() = default;
};

}  // namespace Logic
