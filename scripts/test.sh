#!/usr/bin/env bash
# Set up, build and run every test: an optimised build, an AddressSanitizer +
# UndefinedBehaviorSanitizer build, and the threaded platform tests under
# ThreadSanitizer, then the fuzz stage (every reader's seeds and kept
# crashers replayed through its clang fuzz target, and a short run of each).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"

# Every test the last ctest run in build folder $1 skipped, and why, from
# ctest's log: GoogleTest writes the reason under "Skipped", the scripted
# checks (the real-input check under Xvfb) a line "SKIPPED: why".
skipped_reasons() {
  awk '
    /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); test = $0; taking = 0; next }
    /^<end of output>/ { taking = 0; next }
    taking && /^\[  SKIPPED \]/ { print "SKIPPED: " test ": " (why == "" ? "(no reason given)" : why); taking = 0; next }
    taking { if ($0 != "") why = why (why == "" ? "" : " ") $0; next }
    /: Skipped$/ { taking = 1; why = ""; next }
    /^SKIPPED: / { sub(/^SKIPPED: /, ""); print "SKIPPED: " test ": " $0 }
  ' "$1/Testing/Temporary/LastTest.log" 2>/dev/null || true
}

bash scripts/setup.sh build -DKINETOR_BENCH=ON
ctest --test-dir build --output-on-failure -j"$jobs"
skipped_reasons build

bash scripts/setup.sh build-asan -DKINETOR_SANITIZE=address -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O1
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"
skipped_reasons build-asan

KINETOR_TARGET=platform_tests bash scripts/setup.sh build-tsan -DKINETOR_SANITIZE=thread -DCMAKE_CXX_FLAGS=-O1
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j"$jobs" -L platform
skipped_reasons build-tsan

bash scripts/fuzz_check.sh 20
