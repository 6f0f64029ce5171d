// Work posted from other threads, run on the main thread once per frame.
#pragma once

#include <functional>

namespace MainThreadQueue {
// Thread-safe.
void Post(std::function<void()> work);
// Runs everything posted so far on the calling thread; a throw is logged.
void Drain();
}  // namespace MainThreadQueue
