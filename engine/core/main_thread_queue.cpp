/*
 * Gathers callables under one mutex and runs them in posting order on the thread that calls Drain.
 */
#include "engine/core/main_thread_queue.h"

#include <mutex>
#include <vector>

#include "engine/log/log.h"

namespace {
std::mutex gMutex;
std::vector<std::function<void()>> gQueue;
}  // namespace

namespace MainThreadQueue {

void Post(std::function<void()> work) {
    std::lock_guard lock(gMutex);
    gQueue.push_back(std::move(work));
}

void Drain() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(gMutex);
        if (gQueue.empty()) return;
        // Taking the whole batch lets it run without the lock, so work may itself call Post; that
        // waits for the next Drain.
        work.swap(gQueue);
    }
    for (auto& w : work) {
        try {
            w();
        } catch (const std::exception& e) {
            Log::Error(std::string("main thread work failed: ") + e.what());
        }
    }
}

}  // namespace MainThreadQueue
