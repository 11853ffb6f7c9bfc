#!/usr/bin/env bash
# Set up, build and run every test: an optimised build, an AddressSanitizer +
# UndefinedBehaviorSanitizer build, and the threaded platform tests under
# ThreadSanitizer, then the fuzz stage (every reader's seeds and kept
# crashers replayed through its clang fuzz target, and a short run of each).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"

bash scripts/setup.sh build -DKINETOR_BENCH=ON
ctest --test-dir build --output-on-failure -j"$jobs"
# A skipped test says why in ctest's log (the real-input check under Xvfb names what is missing).
grep -h "^SKIPPED: " build/Testing/Temporary/LastTest.log || true

bash scripts/setup.sh build-asan -DKINETOR_SANITIZE=address -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O1
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"
grep -h "^SKIPPED: " build-asan/Testing/Temporary/LastTest.log || true

KINETOR_TARGET=platform_tests bash scripts/setup.sh build-tsan -DKINETOR_SANITIZE=thread -DCMAKE_CXX_FLAGS=-O1
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j"$jobs" -L platform

bash scripts/fuzz_check.sh 20
