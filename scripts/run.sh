#!/usr/bin/env bash
# Installs what the program needs, builds it alone (no test, benchmark or fuzz
# target) in build-run/ and starts the editor in the caller's directory.
# With one argument, a WAD script, the WAD is built in batch in the script's
# folder, where objects.h and the script's paths are looked up, and the
# program quits.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
KINETOR_PACKAGES=program KINETOR_TARGET=kinetor \
  bash "$repo/scripts/setup.sh" "$repo/build-run" -DKINETOR_TESTS=OFF -DKINETOR_BENCH=OFF -DKINETOR_FUZZ=OFF
program="$repo/build-run/app/kinetor"
if [ $# -eq 1 ]; then
  cd "$(dirname "$1")"
  exec "$program" "$(basename "$1")"
fi
exec "$program" "$@"
