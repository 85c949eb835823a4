#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The panel's start-up against a bare one-label Qt window: exec to the main window mapped, on an
# Xvfb display of its own, runs taken in turn. Figures only.
#   bench/startup/startup-time.sh [BUILD [ROUNDS]]
# OTHERS: further builds of the program, separated by blanks, to time in the same runs (an
# older one, to compare).
set -eu
build=$(cd "${1:-build}" && pwd)
rounds=${2:-10}
command -v Xvfb >/dev/null || { echo "needs Xvfb (apt-get install xvfb)" >&2; exit 1; }
number=71
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do
    number=$((number - 1))
done
Xvfb :$number -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
work=$(mktemp -d)
trap 'kill $server 2>/dev/null; rm -rf "$work"' EXIT
while [ ! -e "/tmp/.X11-unix/X$number" ]; do sleep 0.05; done
# Each program in a folder of its own with the shipped files, and a settings file of its own.
copy() {
    mkdir -p "$work/$1"
    cp "$2" "$work/$1/moradel"
    cp "$build/bin/tavrenio.sys" "$build/bin/motore.jpg" "$work/$1/"
}
copy moradel "$build/bin/moradel"
title="Moradel - v.2.0b"
set -- "bare window|Bare|$build/bin/bench_bare_window" "moradel|$title|$work/moradel/moradel"
i=0
for other in ${OTHERS:-}; do
    i=$((i + 1))
    copy "other$i" "$other"
    set -- "$@" "$other|$title|$work/other$i/moradel"
done
cd "$work"
# A session bus, as a desktop has: without one, each Qt program forks dbus-launch at start, and
# the time that takes varies far more than what is measured.
session=""
command -v dbus-run-session >/dev/null && session="dbus-run-session --"
# A runtime folder, as a desktop session has: the panel opens its control socket there.
mkdir -m 700 "$work/run"
env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u DBUS_SESSION_BUS_ADDRESS DISPLAY=:$number \
    XDG_RUNTIME_DIR="$work/run" \
    $session "$build/bin/bench_startup_time" "$rounds" "$@"
