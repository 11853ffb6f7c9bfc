#!/usr/bin/env bash
# Idle CPU of the real editor under an X display, per thread, from
# /proc/PID/task/*/stat (user + system ticks over the measuring window).
#
#   scripts/idle_cpu.sh pid PID [SECONDS]
#       measures a running process.
#   scripts/idle_cpu.sh screens PROGRAM [SECONDS]
#       starts PROGRAM (e.g. build/tests/view_demo) on $DISPLAY and measures it
#       on the main screen, with the file selector open, with a question box
#       open and in the animation editor (opened with xdotool), then ends it.
#
# Each figure is percent of one core. Needs xdotool for "screens" (and
# ImageMagick's import when SHOTS=dir asks for a screenshot of each screen).
set -euo pipefail

hz="$(getconf CLK_TCK)"

# Prints "tid ticks ns switches name" for every thread of $1: user + system
# clock ticks from stat, the time on a CPU in nanoseconds from schedstat
# (exact, where ticks are sampled), and how often the thread went to sleep,
# i.e. how often something woke it.
thread_ticks() {
    local task stat rest switches run
    for task in /proc/"$1"/task/*; do
        stat="$(cat "$task/stat" 2>/dev/null)" || continue
        switches="$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status" 2>/dev/null)"
        run="$(cut -d' ' -f1 "$task/schedstat" 2>/dev/null)"
        rest="${stat##*) }"  # the name may hold spaces and parentheses
        # shellcheck disable=SC2086
        set -- $rest
        echo "${task##*/} $((${12} + ${13})) ${run:-0} ${switches:-0} $(cat "$task/comm" 2>/dev/null || echo '?')"
    done
}

measure() {
    local pid="$1" seconds="$2" label="$3" before after
    before="$(thread_ticks "$pid")"
    sleep "$seconds"
    after="$(thread_ticks "$pid")"
    echo "== $label ($seconds s, pid $pid)"
    # A thread that was not there at the start counts from zero.
    awk -v hz="$hz" -v s="$seconds" '
        BEGIN { printf "  %-8s %-16s %8s %10s %12s\n", "thread", "name", "stat", "schedstat", "wake-ups/s" }
        NR == FNR { start[$1] = $2; ran[$1] = $3; woke[$1] = $4; next }
        {
            tid = $1; used = $2 - start[tid]; run = $3 - ran[tid]; wakes = $4 - woke[tid]; name = $5
            for (i = 6; i <= NF; i++) name = name " " $i
            total += used; total_run += run
            printf "  %-8s %-16s %6.2f %% %8.3f %% %12.1f\n", tid, name, 100.0 * used / hz / s, run / s / 1e7, wakes / s
        }
        END { printf "  %-25s %6.2f %% %8.3f %%   of one core\n", "total", 100.0 * total / hz / s, total_run / s / 1e7 }
    ' <(echo "$before") <(echo "$after")
}

key() { xdotool key --clearmodifiers "$@"; }

case "${1:-}" in
pid)
    measure "$2" "${3:-20}" "process $2"
    ;;
screens)
    program="$2"
    seconds="${3:-20}"
    : "${DISPLAY:?set DISPLAY to the X display to run on}"
    "$program" >/tmp/idle_cpu_editor.log 2>&1 &
    pid=$!
    trap 'kill "$pid" 2>/dev/null || true' EXIT
    # SHOTS=dir: a screenshot of each screen before it is measured.
    if [ -n "${SHOTS:-}" ]; then mkdir -p "$SHOTS"; fi
    settle() {
        sleep 3
        if [ -n "${SHOTS:-}" ]; then
            import -display "$DISPLAY" -window root "$SHOTS/idle_$1.png"
        fi
    }
    for _ in $(seq 50); do
        xdotool search --onlyvisible --name '^Kinetor$' >/dev/null 2>&1 && break
        sleep 0.2
    done
    win="$(xdotool search --onlyvisible --name '^Kinetor$' | head -1)"
    xdotool mousemove --window "$win" 1000 10  # out of the way of every panel
    settle main
    measure "$pid" "$seconds" "main screen"

    key alt+m  # the load selector
    settle selector
    measure "$pid" "$seconds" "file selector"
    key Escape
    settle closed

    key Escape  # the quit question
    settle question
    measure "$pid" "$seconds" "question box"
    key Escape  # Cancel: the editor goes on
    settle cancelled
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the editor ended at the question" >&2
        exit 1
    fi

    key F4  # the animation editor
    settle anim
    measure "$pid" "$seconds" "animation editor"
    key F3
    ;;
*)
    sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
