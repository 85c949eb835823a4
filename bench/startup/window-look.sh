#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The main window as builds of the program show it, in Italian and in English, pixel for pixel:
# a screenshot of each on an Xvfb display of its own, and whether the builds' screenshots match.
# A change that should only make the window faster to show must leave them identical.
#   bench/startup/window-look.sh OUT_FOLDER BUILD_FOLDER...
# Writes OUT_FOLDER/<n>-<language>.png for the n-th build. Needs Xvfb, xdotool and ImageMagick.
set -eu
[ $# -ge 2 ] || { echo "usage: $0 OUT_FOLDER BUILD_FOLDER..." >&2; exit 2; }
for tool in Xvfb xdotool import; do
    command -v $tool >/dev/null || { echo "needs $tool" >&2; exit 1; }
done
mkdir -p "$1"
out=$(cd "$1" && pwd)
shift
number=69
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do
    number=$((number - 1))
done
Xvfb :$number -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
work=$(mktemp -d)
trap 'kill $server 2>/dev/null; rm -rf "$work"' EXIT
while [ ! -e "/tmp/.X11-unix/X$number" ]; do sleep 0.05; done
title="Moradel - v.2.0b"
i=0
for build in "$@"; do
    i=$((i + 1))
    build=$(cd "$build" && pwd)
    for language in it en; do
        # Each run in a folder of its own with the shipped files, and a settings file of its own.
        rm -rf "$work/run"
        mkdir -p "$work/run"
        cp "$build/bin/moradel" "$build/bin/tavrenio.sys" "$build/bin/motore.jpg" "$work/run/"
        (cd "$work/run" && exec env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:$number \
            LANGUAGE=$language ./moradel >/dev/null 2>&1) &
        program=$!
        window=$(DISPLAY=:$number xdotool search --sync --name "^$title" | head -n 1)
        # Once the window and the ones opened after its first frame have settled.
        sleep 1.5
        DISPLAY=:$number import -window "$window" "$out/$i-$language.png"
        kill $program
        wait $program 2>/dev/null || true
    done
done
status=0
for language in it en; do
    reference="$out/1-$language.png"
    j=1
    while [ $j -lt $i ]; do
        j=$((j + 1))
        if cmp -s "$reference" "$out/$j-$language.png" ||
            [ "$(compare -metric AE "$reference" "$out/$j-$language.png" null: 2>&1)" = 0 ]; then
            echo "$language: build $j shows the same pixels as build 1"
        else
            echo "$language: build $j differs from build 1 ($out/$j-$language.png)"
            status=1
        fi
    done
done
exit $status
