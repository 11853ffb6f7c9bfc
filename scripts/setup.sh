#!/usr/bin/env bash
# Installs what a fresh Debian machine is missing, then configures and builds.
# KINETOR_PACKAGES=program installs only what the program needs; the default
# adds what the tests, benchmarks and fuzz targets need.
# Usage: scripts/setup.sh [build-dir] [extra cmake args...]
set -euo pipefail
cd "$(dirname "$0")/.."

program_packages=(build-essential cmake pkg-config libsdl2-dev)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev
               clang libclang-rt-dev xvfb xdotool imagemagick netpbm python3 python3-pil python3-numpy
               libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri
               libplib-dev libtinyobjloader-dev strace)
wanted=("${program_packages[@]}")
[ "${KINETOR_PACKAGES:-all}" = program ] || wanted+=("${test_packages[@]}")

need=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    # Installing needs root: sudo when this user may use it (it asks for the
    # password), else the packages to install by hand.
    if ! command -v sudo >/dev/null 2>&1 || ! sudo -v; then
      echo "scripts/setup.sh: installing the missing packages needs root, and this user has no working sudo." >&2
      echo "As root, install them and run this again:" >&2
      echo "  apt-get update && apt-get install --no-install-recommends ${need[*]}" >&2
      exit 1
    fi
    SUDO="sudo"
  fi
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${need[@]}"
fi

build="${1:-build}"; shift || true
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j"$(nproc)" ${KINETOR_TARGET:+--target $KINETOR_TARGET}
