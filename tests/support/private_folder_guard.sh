#!/usr/bin/env bash
# A whole test run leaves the user's own private folder as it was. "plant"
# (the first test) notes every entry of $TMPDIR/kinetor-UID with its bytes'
# checksum, first adding an autosave set and a stale build folder where the
# user has none, so there is something a stray test would overwrite, delete
# or clear; "check" (the last) compares it all again and removes only what
# "plant" added.
# Usage: private_folder_guard.sh plant|check STATE_DIR
set -euo pipefail
mode="${1:?usage: private_folder_guard.sh plant|check STATE_DIR}"
state="${2:?usage: private_folder_guard.sh plant|check STATE_DIR}"
base="${TMPDIR:-/tmp}"
[ "$base" = / ] || base="${base%/}"
folder="$base/kinetor-$(id -u)"
autosave_set=(autosave.INF autosave.TGA autosave.PAM autosave.PRK autosave.RNG autosave.SPC)
build_folder=build-GUARD0

# One line an entry: its type, mode, for a file its size and checksum, and
# its path below the folder. Sorted, so two listings compare as text.
# What cannot be read is listed as such, and the listing never fails.
listing() {
  (cd "$folder" && { find . -mindepth 1 -printf '%y %m %P\n' 2>/dev/null || true; } | sort -k3 |
   while read -r type mode name; do
     if [ "$type" = f ]; then
       echo "$type $mode $(stat -c %s -- "$name" 2>/dev/null) $( (sha256sum <"$name" | cut -d' ' -f1) 2>/dev/null || echo unreadable) $name"
     else
       echo "$type $mode $name"
     fi
   done) || true
}

marker="kinetor test guard"

case "$mode" in
plant)
  # What an interrupted run added is taken away first: it is not the user's.
  for name in "${autosave_set[@]}"; do
    if [ -f "$folder/$name" ] && [ ! -L "$folder/$name" ] && cmp -s -n "${#marker}" "$folder/$name" <(printf %s "$marker"); then
      rm -f "$folder/$name"
    fi
  done
  if [ -f "$folder/$build_folder/part0001.tmp" ]; then rm -rf "${folder:?}/$build_folder"; fi
  rm -rf "$state"
  mkdir -p -m 700 "$state"
  if [ ! -e "$folder" ] && [ ! -L "$folder" ]; then
    mkdir -m 700 "$folder"
    touch "$state/made_folder"
  fi
  # A folder the program would refuse (a link, another user's, open to
  # others) is only listed: nothing is added to it.
  if [ -d "$folder" ] && [ ! -L "$folder" ] && [ -O "$folder" ] && [ "$(stat -c %a "$folder")" = 700 ]; then
    for name in "${autosave_set[@]}"; do
      if [ -e "$folder/$name" ] || [ -L "$folder/$name" ]; then continue; fi
      printf '%s: %s %s\n' "$marker" "$name" "$(date +%s%N)" >"$folder/$name"
      echo "$name" >>"$state/planted"
    done
    if ! compgen -G "$folder/build-??????" >/dev/null; then
      mkdir -m 700 "$folder/$build_folder"
      echo "$marker: a part of a killed build" >"$folder/$build_folder/part0001.tmp"
      echo "$build_folder" >>"$state/planted"
    fi
  fi
  if [ -d "$folder" ]; then listing >"$state/before"; fi
  echo "private folder $folder noted ($(wc -l <"$state/before" 2>/dev/null || echo 0) entries)"
  ;;
check)
  [ -d "$state" ] || { echo "FAILED: no notes in $state: the plant step did not run"; exit 1; }
  status=0
  if [ -f "$state/before" ]; then
    if [ ! -d "$folder" ]; then
      echo "FAILED: the tests removed $folder"
      status=1
    elif ! listing >"$state/after" || ! diff -u "$state/before" "$state/after"; then
      echo "FAILED: the tests changed $folder (- before, + after)"
      status=1
    fi
  fi
  # What was added goes again; after a failure a new entry is kept for a look.
  if [ -f "$state/planted" ]; then
    while read -r name; do rm -rf "${folder:?}/$name"; done <"$state/planted"
  fi
  if [ -f "$state/made_folder" ] && [ "$status" -eq 0 ]; then rmdir "$folder" 2>/dev/null || true; fi
  [ "$status" -eq 0 ] && echo "private folder $folder as it was"
  rm -rf "$state"
  exit "$status"
  ;;
*)
  echo "usage: private_folder_guard.sh plant|check STATE_DIR" >&2
  exit 2
  ;;
esac
