#!/usr/bin/env bash
# Drives the real editor (xinput_demo) with raw xdotool key and button moves
# under a private Xvfb and reads its state report back:
#   - a file name typed into the file selector with fast rollover and Shift let
#     go before its key loads that file (trunc_twoB.pdm, the two-node figure;
#     beside it trunc_twob.pdm, the same figure with other names, which a lost
#     Shift would load);
#   - Alt+O and Ctrl+P, each qualifier let go before its key, run ORIGIN and
#     PIVOT POINTS and nothing of plain O or P; xdotool's own chords then turn
#     both off again;
#   - a 150 ms click on FOV up steps the FOV once (35 to 40);
#   - in the file selector a real double-click on the "models/" row opens that
#     folder once (its first row, "deeper/", holds the same figure with other
#     names), and a double-click on "two.pdm" in it loads that file.
# Usage: xinput_check.sh XINPUT_DEMO DATA_DIR
# Exits 77 (skipped) naming what is missing when Xvfb or xdotool is not there.
# KINETOR_XINPUT_SHOTS=DIR keeps screenshots of the key moments in DIR.
set -uo pipefail

demo="${1:?usage: xinput_check.sh XINPUT_DEMO DATA_DIR}"
data="${2:?usage: xinput_check.sh XINPUT_DEMO DATA_DIR}"

skip() { echo "SKIPPED: $*"; exit 77; }
command -v Xvfb >/dev/null 2>&1 || skip "Xvfb is not installed (Debian package xvfb): the real-input check needs a private X server"
command -v xdotool >/dev/null 2>&1 || skip "xdotool is not installed (Debian package xdotool): the real-input check needs it to type and click"
demo="$(realpath "$demo")"

work="$(mktemp -d)"
state="$work/state"
xvfb_pid=""
editor_pid=""
shots="${KINETOR_XINPUT_SHOTS:-}"
shot_count=0

stop() {
  if [ -n "$1" ] && kill -0 "$1" 2>/dev/null; then
    kill "$1" 2>/dev/null
    wait "$1" 2>/dev/null
  fi
}
cleanup() {
  stop "$editor_pid"
  stop "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

shot() {
  [ -n "$shots" ] && command -v import >/dev/null 2>&1 || return 0
  mkdir -p "$shots"
  shot_count=$((shot_count + 1))
  import -display "$DISPLAY" -window root "$shots/$(printf %02d "$shot_count")_$1.png" 2>/dev/null || true
}

fail() {
  echo "FAILED: $*"
  echo "--- state report"
  cat "$state" 2>/dev/null || echo "(none written)"
  echo "--- editor output"
  cat "$work/editor.log" 2>/dev/null
  [ -n "${DISPLAY:-}" ] && shot failure
  exit 1
}

value() { sed -n "s/^$1=//p" "$state" 2>/dev/null | head -n 1; }
has() { grep -qxF -- "$1" "$state" 2>/dev/null; }

# Waits (at most $1 seconds) until every line given is in the report.
wait_for() {
  local seconds="$1"; shift
  local deadline=$((SECONDS + seconds)) line missing
  while :; do
    missing=""
    for line in "$@"; do has "$line" || { missing="$line"; break; }; done
    [ -z "$missing" ] && return 0
    [ -n "$editor_pid" ] && ! kill -0 "$editor_pid" 2>/dev/null && fail "the editor ended while waiting for '$missing'"
    [ "$SECONDS" -ge "$deadline" ] && fail "no '$missing' in the state report after ${seconds} s"
    sleep 0.05
  done
}

# Nothing of the plain keys ran: the view colour, the editor state and the
# status line are as before.
check_no_plain_keys() {
  sleep 0.5  # a plain key queued behind the chord would have run by now
  [ "$(value view_colour)" = "$1" ] || fail "$2: the view colour changed ($1 to $(value view_colour)): plain O ran"
  [ "$(value editor_state)" = "$3" ] || fail "$2: the editor state changed ($3 to $(value editor_state)): plain P ran"
  has "status= Pick A Color !!" && fail "$2: the status line asks for a colour: plain P ran"
  return 0
}

# --- A private X server and the editor on it ----------------------------------------

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
deadline=$((SECONDS + 15))
until [ -s "$work/display" ]; do
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
  [ "$SECONDS" -ge "$deadline" ] && fail "Xvfb named no display within 15 s"
  sleep 0.05
done
export DISPLAY=":$(tr -dc 0-9 <"$work/display")"
unset WAYLAND_DISPLAY
export SDL_VIDEODRIVER=x11

cp "$data/pdm_two_nodes.pdm" "$work/trunc_twoB.pdm" || fail "no $data/pdm_two_nodes.pdm"
sed 's/Body/Lost/g; s/Head/Case/g' "$data/pdm_two_nodes.pdm" >"$work/trunc_twob.pdm"
mkdir -p "$work/models/deeper/more"
sed 's/Body/Deep/g' "$data/pdm_two_nodes.pdm" >"$work/models/two.pdm"
cp "$work/trunc_twob.pdm" "$work/models/deeper/two.pdm"
(cd "$work" && exec "$demo" "$state") >"$work/editor.log" 2>&1 &
editor_pid=$!

window=""
deadline=$((SECONDS + 20))
while [ -z "$window" ]; do
  kill -0 "$editor_pid" 2>/dev/null || fail "the editor ended before its window showed"
  [ "$SECONDS" -ge "$deadline" ] && fail "no Kinetor window on $DISPLAY within 20 s"
  window="$(timeout 2 xdotool search --sync --onlyvisible --name '^Kinetor$' 2>/dev/null | head -n 1)"
done
wait_for 20 "selector=" "objects=0"
xdotool mousemove --window "$window" 700 300
xdotool windowfocus "$window" 2>/dev/null || true
shot main_screen

# --- A name typed into the file selector loads that file --------------------------------

xdotool keydown alt keydown m keyup m keyup alt
wait_for 10 "selector=LOAD 3DS *.PDM FILE"
sleep 0.3  # the selector is drawn and reading keys

# trunc_twoB.pdm: each key goes down before the last one is let go; Shift is
# let go before '-' (for '_') and before 'b' (for 'B').
moves="t+ r+ t- u+ r- n+ u- c+ n- c-
       shift+ minus+ shift- t+ minus- w+ t- o+ w- o-
       shift+ b+ shift- b-
       period+ p+ period- d+ p- m+ d- m-"
typing=()
for move in $moves; do
  key="${move%?}"
  if [ "${move: -1}" = "+" ]; then typing+=(keydown "$key"); else typing+=(keyup "$key"); fi
  typing+=(sleep 0.02)
done
xdotool "${typing[@]}"
sleep 0.3
shot name_typed
xdotool key Return
wait_for 10 "selector="
deadline=$((SECONDS + 10))
while has "objects=0"; do
  [ "$SECONDS" -ge "$deadline" ] && fail "nothing loaded: the typed name named no file"
  sleep 0.05
done
has "object=Lost" && fail "trunc_twob.pdm was loaded: the typed name lost its capital"
wait_for 1 "object=Body" "object=Head" "objects=2"
shot loaded

# --- Two fast chords, qualifier let go first ------------------------------------------

colour="$(value view_colour)"
editor_state="$(value editor_state)"
wait_for 1 "origin=0" "pivot_points=0"
xdotool keydown alt keydown o keyup alt keyup o keydown ctrl keydown p keyup ctrl keyup p
wait_for 5 "origin=1" "pivot_points=1"
check_no_plain_keys "$colour" "raw chords" "$editor_state"
shot chords_on

xdotool key alt+o ctrl+p
wait_for 5 "origin=0" "pivot_points=0"
check_no_plain_keys "$colour" "xdotool key alt+o ctrl+p" "$editor_state"

# --- A 150 ms click on FOV up steps once ----------------------------------------------

read -r left top width height <<<"$(value fov_up)"
[ -n "${height:-}" ] || fail "no FOV up button in the state report"
wait_for 1 "fov=35"
xdotool mousemove --window "$window" $((left + width / 2)) $((top + height / 2)) \
  sleep 0.1 mousedown 1 sleep 0.15 mouseup 1
deadline=$((SECONDS + 5))
while has "fov=35"; do
  [ "$SECONDS" -ge "$deadline" ] && fail "the click on FOV up did not step the FOV"
  sleep 0.05
done
sleep 0.8  # past the first-repeat delay: a second step would show by now
has "fov=40" || fail "the 150 ms click on FOV up moved the FOV from 35 to $(value fov), not to 40"
shot fov_clicked

# --- Double-clicks in the file selector --------------------------------------------------

# The selector is centred on the 1024x768 surface: row k's middle is at
# y 288 + 9k; "../" is row 0, then the folders, then the files.
row_y() { echo $((288 + 9 * $1)); }
xdotool key alt+m
wait_for 10 "selector=LOAD 3DS *.PDM FILE"
sleep 0.3
xdotool mousemove --window "$window" 332 "$(row_y 1)" sleep 0.2 click --repeat 2 1  # models/
sleep 0.5
shot folder_double_clicked
xdotool mousemove --window "$window" 332 "$(row_y 2)" sleep 0.2 click --repeat 2 1  # two.pdm
wait_for 10 "selector="
deadline=$((SECONDS + 10))
until has "object=Deep" || has "object=Lost"; do
  [ "$SECONDS" -ge "$deadline" ] && fail "the double-click on two.pdm loaded nothing"
  sleep 0.05
done
has "object=Lost" && fail "the double-click on models/ went on into models/deeper"
wait_for 1 "object=Deep" "object=Head" "objects=2"
shot double_click_loaded

echo "PASSED: the typed trunc_twoB.pdm loaded, ORIGIN and PIVOT POINTS on and off by chords, FOV 35 to 40 by one click, models/two.pdm loaded by two double-clicks"
