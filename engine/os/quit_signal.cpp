// The signal handler does nothing but store the number: only async-signal-safe
// work may happen there.
#include "engine/os/quit_signal.h"

#include <csignal>

namespace {
volatile std::sig_atomic_t gSignal = 0;

extern "C" void OnQuitSignal(int number) {
    gSignal = number;
}
}  // namespace

namespace QuitSignal {

void Install() {
    static bool installed = [] {
        struct sigaction action {};
        action.sa_handler = OnQuitSignal;
        sigemptyset(&action.sa_mask);
        // Interrupted reads and writes restart: the flag is read between frames.
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
        return true;
    }();
    (void)installed;
}

bool Requested() {
    return gSignal != 0;
}

int Number() {
    return gSignal;
}

void Clear() {
    gSignal = 0;
}

}  // namespace QuitSignal
