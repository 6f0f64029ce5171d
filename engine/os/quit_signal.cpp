// The signal handler does only async-signal-safe work: it stores the number and
// wakes the watcher through a pipe. The watcher thread gives the main thread a
// moment to take the request up, and otherwise ends the run itself.
#include "engine/os/quit_signal.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// Lock-free, so the handler may store it and the watcher thread read it.
std::atomic<int> gSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
int gPipe[2] = {-1, -1};
std::atomic<bool> gTakenUp{false};

std::mutex& FallbackMutex() {
    static std::mutex m;
    return m;
}
QuitSignal::Fallback& CurrentFallback() {
    static QuitSignal::Fallback f;
    return f;
}

extern "C" void OnQuitSignal(int number) {
    // A second signal: the one before is being handled and the user insists.
    if (gSignal != 0) _exit(128 + number);
    gSignal = number;
    if (gPipe[1] >= 0) {
        char byte = 1;
        ssize_t ignored = write(gPipe[1], &byte, 1);
        (void)ignored;
    }
}

void Watch() {
    for (;;) {
        char byte;
        ssize_t n = read(gPipe[0], &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration<double>(QuitSignal::GraceSeconds);
        while (!gTakenUp.load() && gSignal != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (gTakenUp.load() || gSignal == 0) continue;
        // The main thread is stuck in a long step: the run ends from here.
        std::lock_guard lock(FallbackMutex());
        int status = 128 + gSignal.load();
        if (CurrentFallback()) status = CurrentFallback()();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(status);
    }
}

}  // namespace

namespace QuitSignal {

void Install() {
    static bool installed = [] {
        if (pipe2(gPipe, O_CLOEXEC) == 0) std::thread(Watch).detach();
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
    gTakenUp = false;
}

void TakeUp() {
    gTakenUp = true;
}

Fallback SetFallback(Fallback fallback) {
    std::lock_guard lock(FallbackMutex());
    return std::exchange(CurrentFallback(), std::move(fallback));
}

}  // namespace QuitSignal
