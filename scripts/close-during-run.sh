#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window manager's close during a continuous run, on a real window: Xvfb, a small window
# manager, the virtual port. Each try starts the panel with the phases 01 02 04 08, types 10 into
# the delay, ticks ON, presses "&Avvia", asks the window manager to close the window 0.3 s later
# (WM_DELETE_WINDOW), presses "&STOP" 0.8 s after that, and counts the try as lost when the program
# is still running 2 s later. With several build folders the tries alternate between them, under
# the same load, and each gets its own count.
#
#   scripts/close-during-run.sh [-n TRIES] [-l BUSY_LOOPS] [-c CORES] [-u USER] BIN_DIR...
#
# -l starts that many `yes >/dev/null` loops; -c pins everything (the X server, the window manager,
# the panel and the loops) to those cores, e.g. 0,1 for a two-core machine; -u runs the panel as
# that user (an ordinary user gets no real-time priority). Needs Xvfb, openbox, xdotool and wmctrl
# (Debian: xvfb openbox xdotool wmctrl). Exits 1 when any try was lost.
set -euo pipefail

tries=50 loops=0 cores="" user=""
while getopts "n:l:c:u:" option; do
    case $option in
    n) tries=$OPTARG ;;
    l) loops=$OPTARG ;;
    c) cores=$OPTARG ;;
    u) user=$OPTARG ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || { echo "usage: $0 [-n TRIES] [-l BUSY_LOOPS] [-c CORES] [-u USER] BIN_DIR..." >&2; exit 2; }
for tool in Xvfb openbox xdotool wmctrl; do
    command -v $tool >/dev/null || { echo "$tool is missing (apt-get install xvfb openbox xdotool wmctrl)" >&2; exit 2; }
done
if [ -n "$cores" ] && [ -z "${CLOSE_DURING_RUN_PINNED:-}" ]; then
    CLOSE_DURING_RUN_PINNED=1 exec taskset -c "$cores" "$0" -n "$tries" -l "$loops" ${user:+-u "$user"} "$@"
fi

runAs=""
[ -z "$user" ] || runAs="setpriv --reuid=$(id -u "$user") --regid=$(id -g "$user") --clear-groups"

work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# One folder per build, as a portable folder: the program, the virtual port with a trace, the
# phases in the settings file.
names=("$@")
rigs=()
for bin in "$@"; do
    rig="$work/rig${#rigs[@]}"
    mkdir "$rig"
    cp "$bin/moradel" "$bin/motore.jpg" "$rig/"
    printf 'port = virtual\nbase = 378\ntrace = trace.txt\n' >"$rig/tavrenio.sys"
    printf '[Sequenza passi]\r\nPasso1=01\r\nPasso2=02\r\nPasso3=04\r\nPasso4=08\r\n' >"$rig/moradel.INI"
    chmod -R a+rwX "$rig"
    rigs+=("$rig")
done

display=:$((RANDOM % 400 + 100))
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp -noreset >/dev/null 2>&1 &
pids+=($!)
sleep 0.5
DISPLAY=$display openbox >/dev/null 2>&1 &
pids+=($!)
sleep 0.5
for ((i = 0; i < loops; i++)); do
    yes >/dev/null &
    pids+=($!)
done
export DISPLAY=$display

declare -a lost
for ((r = 0; r < ${#rigs[@]}; r++)); do lost[r]=0; done
for ((t = 0; t < tries * ${#rigs[@]}; t++)); do
    r=$((t % ${#rigs[@]}))
    rig=${rigs[r]}
    (cd "$rig" && exec $runAs ./moradel >/dev/null 2>&1) &
    panel=$!
    window=
    for _ in $(seq 200); do
        window=$(xdotool search --name '^Moradel - v.2.0b$' 2>/dev/null | head -1) && [ -n "$window" ] && break
        sleep 0.05
    done
    [ -n "$window" ] || { echo "try $t: the window did not show" >&2; kill "$panel"; exit 2; }
    sleep 0.3
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    xdotool mousemove --window "$window" 296 234 click --repeat 3 1 key ctrl+a type 10 # Edit7
    xdotool mousemove --window "$window" 220 96 click 1                                # ON
    sleep 0.1
    xdotool mousemove --window "$window" 244 136 click 1 # "&Avvia"
    sleep 0.3
    wmctrl -i -c "$window"
    sleep 0.8
    xdotool mousemove --window "$window" 340 136 click 1 # "&STOP"
    ended=no
    for _ in $(seq 40); do
        kill -0 "$panel" 2>/dev/null || { ended=yes; break; }
        sleep 0.05
    done
    if [ $ended = no ]; then
        lost[r]=$((lost[r] + 1))
        echo "try $t (${names[r]}): lost; the port's last writes:" >&2
        tail -n 3 "$rig/trace.txt" >&2
        kill "$panel"
    fi
    wait "$panel" 2>/dev/null || true
done

status=0
for ((r = 0; r < ${#rigs[@]}; r++)); do
    echo "lost ${lost[r]} of $tries: ${names[r]}"
    [ "${lost[r]}" -eq 0 ] || status=1
done
exit $status
