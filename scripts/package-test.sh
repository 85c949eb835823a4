#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# CI, after the test command: builds the Debian package as the README's package command does
# (scripts/package.sh: its tests run in the build, and lintian checks it), installs it, starts the
# installed program as an ordinary user under Xvfb on the virtual port, leaves it with "&Salva ed
# Esci", checks what it wrote and what it did not, then purges the package and checks that
# nothing of it is left. DEB_BUILD_OPTIONS passes through to the build (CI leaves it unset); the
# log of the build is build-package/package.log. Needs root and a machine of its own: it
# installs packages and adds a user for the run.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS

fail() {
    echo "package test: $*" >&2
    exit 1
}

user=moradel-ci
build=""
display=""
xvfb=""
program=""
stamp=$(mktemp)
shot="build-package/package-test.png"
cleanup() {
    set +e
    [[ -n "$build" ]] && kill -- "-$build" 2>/dev/null
    [[ -n "$program" ]] && kill "$program" 2>/dev/null
    if [[ -n "$xvfb" ]]; then
        kill "$xvfb" 2>/dev/null
        wait "$xvfb" 2>/dev/null
    fi
    id "$user" >/dev/null 2>&1 && userdel -r "$user" 2>/dev/null
    dpkg-query -W -f='${Status}' moradel 2>/dev/null | grep -q ' installed$' &&
        apt-get purge -y -qq moradel >/dev/null
    rm -f "$stamp"
}
trap cleanup EXIT

bash scripts/package.sh deps
# The run's own tools install while the package builds (in a process group of its own, so that
# a failure here stops all of it).
log=build-package/package.log
mkdir -p build-package
setsid bash -o pipefail -c 'bash scripts/package.sh 2>&1 | tee "$0"' "$log" &
build=$!
tools=(xvfb xdotool man-db desktop-file-utils appstream)
missing=()
for package in "${tools[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
if [[ ${#missing[@]} -gt 0 ]]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
wait "$build"
build=""
# The build's own tests ran, and all passed: a build that left them out would prove nothing.
if [[ " ${DEB_BUILD_OPTIONS:-} " != *" nocheck "* ]]; then
    summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" || true)
    [[ "$summary" == "100% tests passed, 0 tests failed out of "* ]] ||
        fail "the package build ran no tests, or not all passed: '${summary:-no summary}'"
    echo "package test: the package build's tests: $summary"
fi

debs=(build-package/moradel_*.deb)
[[ ${#debs[@]} -eq 1 ]] || fail "expected one package, found: ${debs[*]}"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "./${debs[0]}"
mapfile -t packaged < <(dpkg-query -L moradel)

# The example sequences and the rig's example sections, each as shipped.
for example in data/esempi/*.txt data/esempi/*.INI; do
    installed=/usr/share/moradel/esempi/$(basename "$example")
    cmp -s "$example" "$installed" || fail "$installed is not installed as $example"
done

id "$user" >/dev/null 2>&1 || useradd -m "$user"
home=$(getent passwd "$user" | cut -d: -f6)

for ((n = 95; n < 140; n++)); do
    [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] || {
        display=:$n
        break
    }
done
[[ -n "$display" ]] || fail "no free X display"
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp -ac >/dev/null 2>&1 &
xvfb=$!
for ((i = 0; i < 100; i++)); do
    [[ -e /tmp/.X11-unix/X${display#:} ]] && break
    sleep 0.1
done
export DISPLAY=$display

# Whatever the program writes from here on must land in the user's folders.
touch "$stamp"
cd "$home"
runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" PATH=/usr/bin:/bin \
    DISPLAY="$display" LANG=C.UTF-8 /usr/bin/moradel >/tmp/moradel-ci.log 2>&1 &
program=$!
cd - >/dev/null

window() {
    local id
    for ((i = 0; i < 150; i++)); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
        [[ -n "$id" ]] && {
            echo "$id"
            return
        }
        kill -0 "$program" 2>/dev/null || break
        sleep 0.2
    done
    import -window root "$shot" 2>/dev/null || true
    cat /tmp/moradel-ci.log >&2
    fail "no window '$1' (screen in $shot)"
}
main=$(window '^Moradel')
window '^Motore virtuale$' >/dev/null
sleep 1

# "&Salva ed Esci" (264, 344, 105 x 33 in the window): Alt+S belongs to "&STOP", so a click.
xdotool mousemove --window "$main" 316 360 click 1
for ((i = 0; i < 100; i++)); do
    kill -0 "$program" 2>/dev/null || break
    sleep 0.2
done
if kill -0 "$program" 2>/dev/null; then
    import -window root "$shot" 2>/dev/null || true
    fail "still running after \"&Salva ed Esci\" (screen in $shot)"
fi
status=0
wait "$program" || status=$?
program=""
[[ $status -eq 0 ]] || fail "exit status $status"

settings=$home/.config/moradel/moradel.INI
expected=$'[Indirizzo porta]\r\nIndirizzo=378\r\n[Sequenza passi]\r\nPasso1=00\r\nPasso2=00\r\n'
expected+=$'Passo3=00\r\nPasso4=00\r\n[Ritardo a Vmax]\r\nTempo=2\r\n'
[[ -f "$settings" ]] || fail "no $settings"
cmp -s <(printf '%s' "$expected") "$settings" || fail "$settings holds: $(cat -A "$settings")"
[[ -f "$home/.local/state/moradel/sequenza_temp.txt" ]] || fail "no sequenza_temp.txt in the state folder"
[[ ! -e "$home/sequenza_temp.txt" ]] || fail "sequenza_temp.txt dropped into the folder it started in"

written=$(find /usr /etc -xdev \( -newer "$stamp" -o -cnewer "$stamp" \) -print)
[[ -z "$written" ]] || fail "written under /usr or /etc: $written"
dpkg --verify moradel || fail "the package's files changed"

man -w moradel >/dev/null || fail "man -w moradel finds nothing"
readme=/usr/share/doc/moradel/README.md.gz
[[ -f "$readme" ]] && cmp -s <(zcat "$readme") README.md || fail "no README as $readme"
desktop-file-validate /usr/share/applications/org.example.moradel.desktop
appstreamcli validate --no-net /usr/share/metainfo/org.example.moradel.metainfo.xml >/dev/null

DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq moradel >/dev/null
[[ ! -e /etc/moradel ]] || fail "/etc/moradel is left after the purge"
left=()
for path in "${packaged[@]}"; do
    [[ "$path" != /. ]] || continue
    [[ -e "$path" || -L "$path" ]] || continue
    # A folder that another package owns stays.
    [[ -d "$path" && ! -L "$path" ]] && dpkg-query -S "$path" >/dev/null 2>&1 && continue
    left+=("$path")
done
[[ ${#left[@]} -eq 0 ]] || fail "left after the purge: ${left[*]}"

echo "package test: passed in $((SECONDS - started)) s"
