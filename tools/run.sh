#!/usr/bin/env bash
# Installs what Tarvo needs, builds it and starts the game. With no display it
# runs headless with the autopilot. Extra arguments go to tarvo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)" --target tarvo
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found, playing headless with the autopilot"
  exec build/default/tarvo delivery --headless --autopilot "$@"
fi
exec build/default/tarvo "$@"
