// SIGTERM and SIGINT as a quit request. The handler only records the signal; the
// frame loop reads it and the run ends through its usual clean path (the last
// frame finishes, the settings are flushed, the summary is printed). When the
// main thread is inside a long step (loading a scene, a frame that takes
// seconds) and does not take the request up within GraceSeconds, a watcher
// thread ends the run through the fallback instead. A second signal while the
// first is being handled ends the process at once.
#pragma once

#include <functional>

namespace QuitSignal {

// Real seconds the main thread has to take a signal up before the fallback runs.
constexpr double GraceSeconds = 0.3;

// Installs the handlers for SIGTERM and SIGINT and starts the watcher (once;
// later calls do nothing). The program calls it before anything else.
void Install();
// A signal has arrived since the start or the last Clear.
bool Requested();
// The signal's number, 0 when none arrived.
int Number();
void Clear();
// The main thread ends the run itself (it has seen the request, or it is
// ending anyway): the watcher leaves a signal to it from now on.
void TakeUp();
// What ends the run from the watcher thread: it saves what there is to save,
// prints what the run prints at its end, and returns the exit status; the
// process then exits with it. It must touch only what is safe from another
// thread. Returns the fallback it replaces (restore it when the run's ends).
// Replacing waits while a fallback runs.
using Fallback = std::function<int()>;
Fallback SetFallback(Fallback fallback);

}  // namespace QuitSignal
