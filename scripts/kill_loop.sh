#!/usr/bin/env bash
# The long form of the killed-saves tests (the test command runs them
# briefly): 200 kills at random moments of a loop of 5 MiB saves, nothing
# left beside the file; and 250 kills of whole-set saves, every
# section old or new and whole, nothing beside the six. Prints the figures.
# Usage: scripts/kill_loop.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake --build "$build" -j3 --target winsys_tests app_tests >/dev/null
KINETOR_KILL_LOOP=full "$build/tests/winsys_tests" \
  --gtest_filter='FileFaults.KilledSavesLeaveAWholeFileAndNothingBeside'
KINETOR_KILL_LOOP=full "$build/tests/app_tests" \
  --gtest_filter='ProjectSetTest.KilledSetSavesLeaveEverySectionWholeAndNothingBeside'
