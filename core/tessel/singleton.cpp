/*
 * Collects reset callbacks under a mutex; ResetAll empties the list and runs them in reverse
 * order.
 */
#include "core/tessel/singleton.h"

#include <mutex>
#include <vector>

namespace Tessel::SingletonRegistry {
namespace {
std::mutex& Lock() {
    static std::mutex m;
    return m;
}
std::vector<std::function<void()>>& Resets() {
    static std::vector<std::function<void()>> r;
    return r;
}
}  // namespace

void Add(std::function<void()> reset) {
    std::lock_guard<std::mutex> g(Lock());
    Resets().push_back(std::move(reset));
}

void ResetAll() {
    // Run after the lock is released, so a reset that creates another singleton can call Add
    // without deadlocking.
    std::vector<std::function<void()>> resets;
    {
        std::lock_guard<std::mutex> g(Lock());
        resets.swap(Resets());
    }
    for (auto it = resets.rbegin(); it != resets.rend(); ++it) (*it)();
}
}  // namespace Tessel::SingletonRegistry
