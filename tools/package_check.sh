#!/usr/bin/env bash
# Builds the Debian package from a configured build folder, checks its desktop file, AppStream
# metadata and manual page, installs it with apt-get, runs the installed game from outside the
# source tree, and removes the package again.
#
# Usage: bash tools/package_check.sh [BUILD_DIR]   (default build/default; run as root or with sudo)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/default}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

scratch="$(mktemp -d)"
cleanup() {
  # The package goes again whatever failed, so no installed tarvo is left behind.
  if dpkg-query -W -f='${Status}' tarvo 2>/dev/null | grep -q "install ok installed"; then
    $SUDO apt-get remove -y -q tarvo >/dev/null
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# The install tree: the same files the package holds, checked where they land.
DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr >/dev/null
root="$scratch/root/usr"
desktop-file-validate "$root/share/applications/tarvo.desktop"
appstreamcli validate --no-net "$root/share/metainfo/org.tarvo.Tarvo.metainfo.xml"
# man -l prints the page's own warnings on stderr; any of them fails the check.
man_warnings="$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$root/share/man/man6/tarvo.6" 2>&1 >/dev/null)"
if [ -n "$man_warnings" ]; then
  echo "package: the manual page has warnings:" >&2
  echo "$man_warnings" >&2
  exit 1
fi
for size in 48 64 128 256; do
  test -s "$root/share/icons/hicolor/${size}x${size}/apps/tarvo.png"
done
# An install tree moved elsewhere still finds its data.
mv "$scratch/root/usr" "$scratch/moved"
(cd "$scratch" && ./moved/bin/tarvo --version)

# The package itself.
(cd "$build" && rm -f tarvo_*.deb && cpack -G DEB >/dev/null)
deb="$(ls "$build"/tarvo_*.deb)"
echo "package: $deb"
dpkg-deb -f "$deb" Package Version Architecture Depends
cp "$deb" "$scratch/"
(cd "$scratch" && $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "./$(basename "$deb")" >/dev/null)

# The installed game, from outside the source tree, with a scratch data directory.
(cd "$scratch" && command -v tarvo && tarvo --version)
(cd "$scratch" && tarvo delivery --headless --autopilot --seed 1 --data-dir "$(mktemp -d -p "$scratch")")
echo "package: installed, ran and removed"
