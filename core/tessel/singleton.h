// Base of the plain (non-component) managers: one instance, created on first use.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>

namespace Tessel {

namespace SingletonRegistry {
// Records how to drop an instance; ResetAll drops every instance created so far
// (newest first), so tests start each case with fresh managers.
void Add(std::function<void()> reset);
void ResetAll();
}  // namespace SingletonRegistry

// T derives from Singleton<T> and may keep its parameterless constructor private
// if it befriends Singleton<T>.
template <class T>
class Singleton {
public:
    // The instance, created on the first call. Only the first creation takes the
    // lock; creation is checked before and after taking it, so concurrent first
    // callers get one instance. A throwing constructor leaves it empty and
    // propagates.
    static T& Ins() {
        T* p = ins.load(std::memory_order_acquire);
        if (p) return *p;
        std::lock_guard<std::mutex> guard(lockObj);
        p = ins.load(std::memory_order_relaxed);
        if (!p) {
            p = new T();
            ins.store(p, std::memory_order_release);
            SingletonRegistry::Add([] { delete ins.exchange(nullptr); });
        }
        return *p;
    }

    static bool Exists() { return ins.load(std::memory_order_acquire) != nullptr; }

protected:
    Singleton() = default;
    ~Singleton() = default;

private:
    static inline std::mutex lockObj;
    static inline std::atomic<T*> ins{nullptr};
};

}  // namespace Tessel
