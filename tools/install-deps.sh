#!/usr/bin/env bash
# Installs the Debian packages Tarvo builds, runs and tests with.
# Does nothing when every package is already present.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git
  libsdl2-dev libsdl2-mixer-dev
  libgles-dev libegl-dev
  libbullet-dev
  libimgui-dev
  libsqlite3-dev
  libcurl4-openssl-dev
  libssl-dev
  libstb-dev
  libtinygltf-dev
  fonts-dejavu-core fonts-wqy-microhei
  nlohmann-json3-dev
  libspdlog-dev
  libglm-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcpp-httplib-dev
  gettext
  python3
  dpkg-dev file desktop-file-utils appstream man-db
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
