#!/usr/bin/env bash
# The fuzz stage of the test command: builds every target, replays every
# seed and every kept crasher through its target, then fuzzes each target
# for SECONDS (default 20), all at once. Any crash, hang or leak fails.
# Usage: scripts/fuzz_check.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/fuzz_lib.sh
seconds="${1:-20}"

fuzz_check_names
fuzz_build
mapfile -t readers < <(fuzz_readers)
[ ${#readers[@]} -gt 0 ] || { echo "fuzz: no targets"; exit 0; }

# Logs, new entries and crashers go to a scratch folder, never the repo; it
# is kept when something failed. The targets' own files go to a memory file
# system where there is one.
scratch="$(mktemp -d "${TMPDIR:-/tmp}/kinetor-fuzz-check-XXXXXX")"
status=0
fuzz_scratch
trap 'if [ -n "$fuzz_tmp_made" ]; then rm -rf "$fuzz_tmp_made"; fi
      if [ "$status" -eq 0 ]; then rm -rf "$scratch"; else echo "fuzz: logs and crashers kept in $scratch" >&2; fi' EXIT
echo "fuzz: $fuzz_tmp_note"

for r in "${readers[@]}"; do
  bin="$(fuzz_binary "$r")"
  count=$(fuzz_inputs "$r" | tr -cd '\0' | wc -c)
  [ "$count" -gt 0 ] || { echo "fuzz replay $r: no inputs"; continue; }
  # Listed files run once each; xargs splits a long list over several runs.
  if fuzz_inputs "$r" | TMPDIR="$fuzz_tmp" xargs -0 "$bin" -timeout=10 -rss_limit_mb=2048 >"$scratch/replay-$r.log" 2>&1; then
    echo "fuzz replay $r: $count inputs"
  else
    echo "fuzz replay $r: FAILED" >&2
    tail -40 "$scratch/replay-$r.log" >&2
    status=1
  fi
done
[ "$status" -eq 0 ] || exit 1


# Short runs, all at once, from the seeds.
pids=()
for r in "${readers[@]}"; do
  mkdir -p "$scratch/$r/corpus" "$scratch/$r/crashes"
  seeds=(); [ -d "fuzz/corpus/$r" ] && seeds=("$PWD/fuzz/corpus/$r")
  mapfile -t extra < <(fuzz_reader_flags "$r")
  TMPDIR="$fuzz_tmp" "$(fuzz_binary "$r")" "${fuzz_flags[@]}" "${extra[@]}" -max_total_time="$seconds" \
    -artifact_prefix="$scratch/$r/crashes/" "$scratch/$r/corpus" "${seeds[@]}" \
    >"$scratch/$r/log" 2>&1 &
  pids+=($!)
done
for i in "${!readers[@]}"; do
  r="${readers[$i]}"
  if wait "${pids[$i]}"; then
    execs=$(awk '/^stat::number_of_executed_units:/ { print $2 }' "$scratch/$r/log")
    echo "fuzz run $r: ${seconds}s, ${execs:-?} executions"
  else
    echo "fuzz run $r: FAILED" >&2
    grep -v '^#' "$scratch/$r/log" | tail -60 >&2
    for f in "$scratch/$r/crashes/"*; do
      [ -e "$f" ] || continue
      echo "crasher $f (base64; keep it as tests/<library>/crashers/$r-<what>.bin):" >&2
      base64 "$f" | head -100 >&2
    done
    status=1
  fi
done
echo "fuzz stage: ${SECONDS}s"
exit "$status"
