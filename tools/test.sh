#!/usr/bin/env bash
# Installs what Tarvo needs, builds it and runs the whole test suite: the
# ordinary build with its tests (the fuzz corpora are replayed among them),
# the Debian package built, installed, run and removed (tools/package_check.sh),
# then the sanitizer build, its tests and a 3-level autopilot run under it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs="$(nproc)"
# A full run needs about 3 GB of disk at its peak; say what there is, so that a build
# stopped by a full disk is not taken for a fault of the code.
echo "test.sh: free disk where the builds go: $(df -h --output=avail . | tail -n 1 | tr -d ' ')"

cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

# The Debian package: built, checked, installed, run from outside the tree, removed.
bash tools/package_check.sh build/default

# CI keeps no build between runs: the ordinary build goes before the sanitizer build
# starts, so the run needs the disk of one build at a time.
if [ "${TARVO_DROP_BUILDS:-0}" = "1" ]; then
  rm -rf build/default
fi

# Address and undefined-behaviour sanitizers: any report fails the run.
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
cmake --preset asan
cmake --build --preset asan -j "$jobs"
# The exhaustive path-search comparisons are pure arithmetic that the ordinary
# build already runs; under the sanitizers they would take a third of CI. The asset
# check runs no compiled code, so once is enough.
# The tests that draw in-process on the software GL driver run with leak checking off:
# the driver keeps a few allocations until the process ends and is unloaded before the
# leak check could name them. Every other report still fails them.
gl_tests="^(GlFixture|DrawnGame)\\."
ctest --preset asan -j "$jobs" -E "^GridSearchMatchesPlainForm\\.|^assets\\.|$gl_tests"
ASAN_OPTIONS="abort_on_error=1:detect_leaks=0" ctest --preset asan -j "$jobs" -R "$gl_tests"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
build/asan/tarvo delivery --headless --autopilot --levels 3 --seed 1 --data-dir "$data"
