#!/usr/bin/env bash
# Installs what the project needs from Debian 12 and configures and builds it.
# Usage: scripts/setup.sh [BUILD_DIR]   (run as root, or with sudo available)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build}"

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev qt6-5compat-dev qt6-translations-l10n libgl1-mesa-dev
  libgtest-dev libgmock-dev libbenchmark-dev clang
  xvfb xauth imagemagick fonts-noto-cjk fonts-arphic-ukai fonts-droid-fallback fonts-dejavu-core poppler-utils socat valgrind
  libreoffice-calc-nogui libreoffice-writer-nogui python3-uno
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi

# VUD_CMAKE_OPTIONS adds options (scripts/test.sh: warnings as errors, sanitizers).
# shellcheck disable=SC2086
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVUD_BUILD_GUI=ON -DVUD_BUILD_BENCHMARKS=ON \
  ${VUD_CMAKE_OPTIONS:-}
cmake --build "$build" -j "$(nproc)"
