// SIGTERM and SIGINT as a quit request: the handler only sets a flag, and the
// frame loop reads it, so the run ends through its usual clean path (the last
// frame finishes, the settings are flushed, the summary is printed).
#pragma once

namespace QuitSignal {

// Installs the handlers for SIGTERM and SIGINT (once; later calls do nothing).
void Install();
// A signal has arrived since the start or the last Clear.
bool Requested();
// The signal's number, 0 when none arrived.
int Number();
void Clear();

}  // namespace QuitSignal
