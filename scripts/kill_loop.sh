#!/usr/bin/env bash
# The long form of the killed-saves test: 200 kills at random moments of a
# loop of 5 MiB saves, then one save that clears what they left. Prints the
# figures. Usage: scripts/kill_loop.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake --build "$build" -j"$(nproc)" --target winsys_tests >/dev/null
KINETOR_KILL_LOOP=full "$build/tests/winsys_tests" \
  --gtest_filter='FileFaults.KilledSavesLeaveAWholeFileAndTheNextSaveClearsLeftovers'
