// Ctrl+C and SIGTERM as a quit request: the handler only sets a flag, which the
// input phase turns into the frame loop's quit request, so every run (window,
// autopilot or script) ends at the next frame and shuts down cleanly, flushing
// the settings on the way out.
#pragma once

namespace QuitSignal {
// Installs the handlers for SIGINT and SIGTERM (once; later calls do nothing).
void Install();
// A signal arrived since start (or the last Clear).
bool Requested();
void Clear();
}  // namespace QuitSignal
