#!/usr/bin/env bash
# Set up, build and run every test: an optimised build, an AddressSanitizer +
# UndefinedBehaviorSanitizer build, and the threaded platform tests under
# ThreadSanitizer, then the fuzz stage (every reader's seeds and kept
# crashers replayed through its clang fuzz target, and a short run of each).
# Each stage starts under a heading and ends with the tests it skipped and
# why; a summary of every stage closes the run. Any failure stops the run
# with a non-zero status, after the summary of the stages so far.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"
logs="$(mktemp -d "${TMPDIR:-/tmp}/kinetor-test-logs-XXXXXX")"
trap 'rm -rf "$logs"' EXIT

summary=()        # one line a finished stage
total_passed=0 total_failed=0 total_skipped=0

heading() {
  echo
  echo "=============================================================================="
  echo "== $*"
  echo "=============================================================================="
}

# Every test the last ctest run in build folder $1 skipped, and why, from
# ctest's log: GoogleTest writes the reason under "Skipped", a table test
# that skips one of its cases a line "[  SKIPPED ] case: why" of its own,
# the scripted checks (the real-input check under Xvfb) a line "SKIPPED: why".
skipped_reasons() {
  awk '
    /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); test = $0; taking = 0; next }
    /^<end of output>/ { taking = 0; next }
    taking && /^\[  SKIPPED \]/ { print "SKIPPED: " test ": " (why == "" ? "(no reason given)" : why); taking = 0; next }
    taking { if ($0 != "") why = why (why == "" ? "" : " ") $0; next }
    /: Skipped$/ { taking = 1; why = ""; next }
    # The lines GoogleTest writes itself name a test or count them; any
    # other names a case and its reason.
    /^\[  SKIPPED \] [0-9]+ tests?, listed below:$/ { next }
    /^\[  SKIPPED \] [^ :]+( \([0-9]+ ms\))?$/ { next }
    /^\[  SKIPPED \] [^ :]+, where (GetParam\(\)|TypeParam) = / { next }
    /^\[  SKIPPED \] / { sub(/^\[  SKIPPED \] /, ""); print "SKIPPED: " test ": " $0; next }
    /^SKIPPED: / { sub(/^SKIPPED: /, ""); print "SKIPPED: " test ": " $0 }
  ' "$1/Testing/Temporary/LastTest.log" 2>/dev/null || true
}

# The figures of one ctest run from its output: "run passed failed skipped".
ctest_counts() {
  awk '
    /tests passed, [0-9]+ tests? failed out of [0-9]+/ {
      for (i = 1; i <= NF; i++) { if ($i == "failed") failed = $(i - 2); if ($i == "of") run = $(i + 1) }
    }
    /\(Skipped\)$/ { skipped++ }
    END { printf "%d %d %d %d\n", run, run - failed - skipped, failed, skipped }
  ' "$1"
}

stage_failed() {
  echo
  echo "Stage \"$1\" failed (exit status $2)."
  closing_summary
  exit "$2"
}

# One stage's tests: ctest in build folder $2 with the arguments after it,
# its output shown as it runs and kept for the figures, then the skips.
run_ctest() {
  local name="$1" build="$2"; shift 2
  local out="$logs/$build.log" status=0
  ctest --test-dir "$build" --output-on-failure -j"$jobs" "$@" 2>&1 | tee "$out" || status=$?
  local run passed failed skipped lines
  read -r run passed failed skipped < <(ctest_counts "$out")
  echo
  echo "-- $name: what was skipped, and why"
  skipped_reasons "$build" | tee "$logs/$build.skips"
  lines=$(wc -l <"$logs/$build.skips")
  [ "$lines" -gt 0 ] || echo "(nothing)"
  summary+=("$(printf '%-18s %5d tests: %5d passed, %d failed, %d skipped (%d skip lines above)' \
    "$name" "$run" "$passed" "$failed" "$skipped" "$lines")")
  total_passed=$((total_passed + passed)) total_failed=$((total_failed + failed)) total_skipped=$((total_skipped + skipped))
  [ "$status" -eq 0 ] || stage_failed "$name" "$status"
}

# The fuzz stage's figures from its output: targets replayed and fuzzed,
# and what failed (a crash, hang or leak found or replayed).
fuzz_summary() {
  local out="$1" replayed fuzzed findings
  replayed=$(grep -c '^fuzz replay .*: [0-9]* inputs$' "$out" || true)
  fuzzed=$(grep -c '^fuzz run .*executions$' "$out" || true)
  findings=$(grep -c '^fuzz \(replay\|run\) .*: FAILED$' "$out" || true)
  summary+=("$(printf '%-18s %5d targets replayed, %d fuzzed, %d findings' "fuzz" "$replayed" "$fuzzed" "$findings")")
  total_failed=$((total_failed + findings))
  local failed_targets=()
  mapfile -t failed_targets < <(grep '^fuzz \(replay\|run\) .*: FAILED$' "$out" | sed 's/^/  /' || true)
  summary+=("${failed_targets[@]}")
}

closing_summary() {
  heading "Summary"
  local line
  for line in "${summary[@]}"; do echo "$line"; done
  echo "Summary: $total_passed passed, $total_failed failed, $total_skipped skipped"
}

heading "Stage 1 of 4: optimised build (build/) and its tests"
bash scripts/setup.sh build -DKINETOR_BENCH=ON || stage_failed "optimised build" $?
run_ctest "optimised" build

heading "Stage 2 of 4: AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan/) and its tests"
bash scripts/setup.sh build-asan -DKINETOR_SANITIZE=address -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O1 ||
  stage_failed "ASan+UBSan build" $?
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 run_ctest "ASan+UBSan" build-asan

heading "Stage 3 of 4: ThreadSanitizer build (build-tsan/) and the threaded platform tests"
KINETOR_TARGET=platform_tests bash scripts/setup.sh build-tsan -DKINETOR_SANITIZE=thread -DCMAKE_CXX_FLAGS=-O1 ||
  stage_failed "TSan build" $?
TSAN_OPTIONS=halt_on_error=1 run_ctest "TSan (platform)" build-tsan -L platform

heading "Stage 4 of 4: fuzz targets (build-fuzz/): seeds and kept crashers replayed, then each target fuzzed for 20 s"
fuzz_status=0
bash scripts/fuzz_check.sh 20 2>&1 | tee "$logs/fuzz.log" || fuzz_status=$?
fuzz_summary "$logs/fuzz.log"
[ "$fuzz_status" -eq 0 ] || stage_failed "fuzz" "$fuzz_status"

closing_summary
