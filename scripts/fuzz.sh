#!/usr/bin/env bash
# Builds the fuzz targets and runs one reader's target or all of them for
# SECONDS each (default 60), spread over every core (FUZZ_JOBS to use fewer).
# New corpus entries and crashers go to a scratch folder, never the repo:
# FUZZ_WORK, default $TMPDIR/kinetor-fuzz-UID/<reader>/{corpus,crashes,logs}.
# The files the targets write and read back go to a memory file system
# where there is one (see fuzz_scratch), removed at the end.
# Usage: scripts/fuzz.sh [TARGET[,TARGET...]|all] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/fuzz_lib.sh

target="${1:-all}"
seconds="${2:-60}"
if [[ "$target" =~ ^[0-9]+$ ]] && [ $# -eq 1 ]; then seconds="$target"; target=all; fi
jobs="${FUZZ_JOBS:-$(nproc)}"
work="${FUZZ_WORK:-${TMPDIR:-/tmp}/kinetor-fuzz-$(id -u)}"

fuzz_build
fuzz_scratch
trap 'if [ -n "$fuzz_tmp_made" ]; then rm -rf "$fuzz_tmp_made"; fi' EXIT
mapfile -t all_readers < <(fuzz_readers)
if [ "$target" = all ]; then
  readers=("${all_readers[@]}")
else
  IFS=, read -r -a readers <<<"$target"
  for r in "${readers[@]}"; do
    [ -e "fuzz/${r%_fuzz}_fuzz.cpp" ] || { echo "no target fuzz/${r%_fuzz}_fuzz.cpp" >&2; exit 2; }
  done
  readers=("${readers[@]%_fuzz}")
fi
[ ${#readers[@]} -gt 0 ] || { echo "no fuzz targets" >&2; exit 2; }

# Workers per reader: the cores shared out; with more readers than cores,
# one each, run in turn.
n=${#readers[@]}
per=$(( jobs / n )); [ "$per" -ge 1 ] || per=1
extra=$(( jobs > n ? jobs - per * n : 0 ))
tasks=()
for i in "${!readers[@]}"; do
  r="${readers[$i]}"
  w=$per; [ "$i" -lt "$extra" ] && w=$((w + 1))
  mkdir -p "$work/$r/corpus" "$work/$r/crashes" "$work/$r/logs"
  rm -f "$work/$r/logs/"*
  for ((k = 0; k < w; k++)); do tasks+=("$r $k"); done
done

run_worker() {
  local r="$1" k="$2"
  local bin log seeds=() extra=()
  bin="$(fuzz_binary "$r")"
  log="$work/$r/logs/worker-$k"
  [ -d "fuzz/corpus/$r" ] && seeds=("$PWD/fuzz/corpus/$r")
  mapfile -t extra < <(fuzz_reader_flags "$r")
  TIMEFORMAT='%U %S'
  { time TMPDIR="$fuzz_tmp" "$bin" "${fuzz_flags[@]}" "${extra[@]}" -max_total_time="$seconds" \
      -artifact_prefix="$work/$r/crashes/" "$work/$r/corpus" "${seeds[@]}" >"$log.txt" 2>&1; } \
    2>"$log.cpu" || true
}

started="$work/.started"; touch "$started"
echo "fuzzing ${readers[*]} for ${seconds}s on $jobs cores; corpus, crashers and logs in $work"
echo "$fuzz_tmp_note"
running=0
for t in "${tasks[@]}"; do
  if [ "$running" -ge "$jobs" ]; then wait -n || true; running=$((running - 1)); fi
  run_worker $t &
  running=$((running + 1))
done
wait || true

# One line per reader: CPU time of its workers, executions, coverage of the
# whole corpus (seeds and new entries) and the crashers it left.
status=0
printf '%-20s %8s %12s %7s %8s %7s %7s\n' target cpu-min execs cov ft corpus crashes
for r in "${readers[@]}"; do
  bin="$(fuzz_binary "$r")"
  cpu=$(cat "$work/$r/logs/"*.cpu 2>/dev/null | awk '{ s += $1 + $2 } END { printf "%.1f", s / 60 }')
  execs=$(cat "$work/$r/logs/"*.txt 2>/dev/null | awk '/^stat::number_of_executed_units:/ { s += $2 } END { print s + 0 }')
  seeds=(); [ -d "fuzz/corpus/$r" ] && seeds=("$PWD/fuzz/corpus/$r")
  cov_line=$(TMPDIR="$fuzz_tmp" "$bin" -runs=0 "$work/$r/corpus" "${seeds[@]}" 2>&1 | grep -E 'INITED|DONE' | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$cov_line")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$cov_line")
  corp=$(find "$work/$r/corpus" -type f | wc -l)
  crashes=$(find "$work/$r/crashes" -type f -newer "$started" | wc -l)
  printf '%-20s %8s %12s %7s %8s %7s %7s\n' "$r" "$cpu" "$execs" "${cov:-?}" "${ft:-?}" "$corp" "$crashes"
  [ "$crashes" -eq 0 ] || status=1
done
if [ "$status" -ne 0 ]; then
  echo "crashers kept in $work/<reader>/crashes/; the worker logs beside them say where" >&2
fi
exit "$status"
