#!/usr/bin/env bash
# Every room's library needs only itself and the rooms below it: a symbol it
# uses but leaves undefined must not be one that only a room above defines.
# Arguments: the rooms' archives, bottom up.
set -euo pipefail
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
: > "$scratch/all"
for lib in "$@"; do
  nm --defined-only "$lib" | awk 'NF == 3 && $2 ~ /[TWBDRVu]/ { print $3 }' | sort -u > "$scratch/$(basename "$lib").def"
  cat "$scratch/$(basename "$lib").def" >> "$scratch/all"
done
sort -u -o "$scratch/all" "$scratch/all"
: > "$scratch/below"
status=0
for lib in "$@"; do
  name="$(basename "$lib")"
  sort -u "$scratch/below" "$scratch/$name.def" -o "$scratch/below"
  nm --undefined-only "$lib" | awk '{ print $NF }' | sort -u > "$scratch/$name.undef"
  upward="$(comm -23 "$scratch/$name.undef" "$scratch/below" | comm -12 - "$scratch/all")"
  if [ -n "$upward" ]; then
    echo "$name uses what only a room above it defines:"
    echo "$upward" | c++filt | sed 's/^/  /'
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "every room links with the rooms below it alone ($# rooms)"
exit "$status"
