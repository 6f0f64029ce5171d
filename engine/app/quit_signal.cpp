// Signal handlers that do nothing but set a flag (all a handler may safely do).
#include "engine/app/quit_signal.h"

#include <csignal>

namespace {
volatile std::sig_atomic_t gRequested = 0;
bool gInstalled = false;

extern "C" void OnQuitSignal(int) {
    gRequested = 1;
}
}  // namespace

namespace QuitSignal {
void Install() {
    if (gInstalled) return;
    gInstalled = true;
    std::signal(SIGINT, OnQuitSignal);
    std::signal(SIGTERM, OnQuitSignal);
}
bool Requested() {
    return gRequested != 0;
}
void Clear() {
    gRequested = 0;
}
}  // namespace QuitSignal
