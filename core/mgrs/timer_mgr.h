// Timers on game time: run a callback once or repeatedly after a delay, end one by id.
#pragma once

#include <functional>
#include <map>

#include "core/tessel/singleton.h"
#include "engine/time/routine.h"

class Component;

namespace Core::Mgrs {

class TimerMgr final : public Tessel::Singleton<TimerMgr> {
public:
    // Starts a timer hosted on GameRoot; returns its id (1, 2, 3, ...). doTimes -1
    // runs without end. With `bindObj`, the timer ends when that node is disabled.
    int StartTimer(std::function<void()> callBack, float delay = 0, int doTimes = 1,
                   float repeatInterval = 1.0f, Component* bindObj = nullptr);
    // Stops the timer if it still runs.
    void EndTimer(int timerId);

    Routine TimeRoutine(int timerId, std::function<void()> callBack, float delay, int doTimes,
                        float repeatInterval);

    bool IsRunning(int id) const { return timerRoutines.count(id) > 0; }

    int timerId = 0;  // id of the most recently started timer
    std::map<int, RoutineHandle> timerRoutines;

private:
    friend class Tessel::Singleton<TimerMgr>;
    TimerMgr() = default;
};

}  // namespace Core::Mgrs
