/*
 * Runs timers as routines on the service host. StartTimer takes the next id, starts TimeRoutine
 * and files its handle in timerRoutines, the map that decides whether a timer counts as running.
 * An entry leaves the map through EndTimer, called by a user, by a bound node being disabled or by
 * the routine itself when its count is done, or when the callback throws.
 */
#include "core/mgrs/timer_mgr.h"

#include "core/tessel/observable_life.h"
#include "core/tessel/service_host.h"
#include "engine/scene/scene_node.h"
#include "engine/time/frame_clock.h"

namespace Core::Mgrs {

int TimerMgr::StartTimer(std::function<void()> callBack, float delay, int doTimes,
                         float repeatInterval, Component* bindObj) {
    int id = ++timerId;
    Component& host = ServiceHost();
    RoutineHandle handle =
        host.StartRoutine(TimeRoutine(id, std::move(callBack), delay, doTimes, repeatInterval));
    timerRoutines[id] = handle;
    if (bindObj && bindObj->Alive()) {
        SceneNode& node = bindObj->Node();
        auto* life = node.GetComponent<Tessel::ObservableLife>();
        if (!life) life = node.AddComponent<Tessel::ObservableLife>();
        // Holds only the id, so a timer that has already ended makes this a harmless lookup that
        // finds nothing.
        life->_OnNodeDisabled.Add([id] {
            if (Exists()) Ins().EndTimer(id);
        });
    }
    return id;
}

void TimerMgr::EndTimer(int id) {
    auto it = timerRoutines.find(id);
    if (it == timerRoutines.end()) return;
    // The handle is copied out first because erasing the entry destroys the map's own.
    RoutineHandle handle = it->second;
    timerRoutines.erase(it);
    handle.Stop();
}

Routine TimerMgr::TimeRoutine(int id, std::function<void()> callBack, float delay, int doTimes,
                              float repeatInterval) {
    // Starting at a full interval makes the first call come right after the delay.
    float tick = repeatInterval;
    int finished = 0;
    bool loop = doTimes == -1;
    // A callback that throws ends its timer: the id leaves the service before the
    // engine logs the failure and ends the routine.
    auto fire = [this, id, &callBack] {
        if (!callBack) return;
        try {
            callBack();
        } catch (...) {
            timerRoutines.erase(id);
            throw;
        }
    };
    co_await WaitSeconds{delay};
    if (loop) {
        for (;;) {
            if (tick >= repeatInterval) {
                fire();
                tick = 0;
            }
            tick += Time::DeltaTime();
            co_await NextFrame{};
        }
    }
    // Overshoot is dropped, not carried over: with an interval of 1 and frames of 0.4 s, tick
    // reads 0.4, 0.8 and 1.2 after successive frames, so calls come 1.2 s apart. A count of 0
    // makes no call.
    while (finished < doTimes) {
        if (tick >= repeatInterval) {
            fire();
            ++finished;
            tick = 0;
        }
        tick += Time::DeltaTime();
        co_await NextFrame{};
    }
    EndTimer(id);
}

}  // namespace Core::Mgrs
