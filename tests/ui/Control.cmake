# SPDX-License-Identifier: GPL-3.0-or-later
# The panel driven by moradelctl alone, as a script on a bench computer drives it: without a
# window (--headless), and with its window on a virtual X server. Each test runs the prelude of
# CommandLine.cmake with moradelctl ($3) and an example sequence ($4) beside the program.

set(control_prelude [=[
ctl=$3
# A copy: the open dialog makes the file's folder the current one, where "&Salva ed Esci" writes
# the working sequence file.
example="$folder/esempio.txt"
cp "$4" "$example" || exit 1
cp "$ctl" "$folder/bin/moradelctl" || exit 1
m="$folder/bin/moradelctl"
mkdir -p "$folder/run" "$folder/config" "$folder/state"
chmod 700 "$folder/run"
printf 'port = virtual\ntrace = trace.txt\n' >"$folder/bin/tavrenio.sys"
export XDG_RUNTIME_DIR="$folder/run" XDG_CONFIG_HOME="$folder/config" XDG_STATE_HOME="$folder/state"
export HOME="$folder/out" LANGUAGE=it
socket="$folder/run/moradel/control"
trace="$folder/bin/trace.txt"
cd "$folder/out" || exit 1
# Waits until the socket is there, 30 s at most.
awaitSocket() {
    waited=0
    while [ ! -S "$socket" ] && [ $waited -lt 300 ] && kill -0 $panel 2>/dev/null; do
        sleep 0.1
        waited=$((waited + 1))
    done
    [ -S "$socket" ] || fail "no socket: $(cat "$folder/panel.txt")"
}
# The exit status of moradelctl with these arguments.
status() {
    "$m" "$@" >"$folder/ctl.out" 2>"$folder/ctl.err"
    echo $?
}
expect() {
    wanted=$1
    shift
    got=$(status "$@")
    [ "$got" = "$wanted" ] || fail "moradelctl $* exits with $got, not $wanted: $(cat "$folder/ctl.err")"
}
writes() {
    wc -l <"$trace"
}
# The phases, "+200" counted in the trace, a run started and stopped, the example sequence run to
# its end, the conversion error with its box dismissed.
drive() {
    for phase in "Edit1 01" "Edit2 02" "Edit3 04" "Edit4 08" "Edit5 1" "Edit7 2"; do
        expect 0 set $phase
    done
    expect 0 status
    grep -q '^  Edit4: "08"$' "$folder/ctl.out" || fail "the phases are not set: $(cat "$folder/ctl.out")"
    before=$(writes)
    expect 0 move +200
    [ $(($(writes) - before)) -eq 200 ] || fail "move +200 wrote $(($(writes) - before)) times"
    expect 0 tick ON
    expect 0 press "&Avvia"
    sleep 0.3
    expect 0 --json status
    grep -q '"motion":"continuous"' "$folder/ctl.out" || fail "no run: $(cat "$folder/ctl.out")"
    expect 0 stop
    expect 0 wait --timeout 10
    expect 0 run "$example" --timeout 60
    expect 0 --json status
    grep -q '"memo":\[\]' "$folder/ctl.out" || fail "the sequence did not end: $(cat "$folder/ctl.out")"
    expect 0 set ePort zz
    expect 2 press "Azzera porta"
    grep -q "'\$ZZ' is not a valid integer value" "$folder/ctl.err" || fail "the error says $(cat "$folder/ctl.err")"
    expect 2 press BitBtn3
    expect 0 dismiss
    expect 2 dismiss
    expect 0 set ePort 378
}
]=])

function(moradel_control_test name script)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/command-line/${name}.sh)
    file(WRITE ${file} "${command_line_prelude}${control_prelude}${script}")
    add_test(NAME ${name}
             COMMAND sh ${file} $<TARGET_FILE:moradel> ${PROJECT_VERSION} $<TARGET_FILE:moradelctl>
                     ${PROJECT_SOURCE_DIR}/data/esempi/avanti-stop-indietro.txt)
    set_tests_properties(${name} PROPERTIES TIMEOUT 240 SKIP_RETURN_CODE 77)
endfunction()

# Without a display: the exit codes, the socket's mode, a second panel refused, the sequence on
# the trace, then SIGTERM, which ends the panel at once and takes its socket with it.
moradel_control_test(moradelctl_drives_a_headless_panel [=[
expect 3 status
expect 1 bogus
expect 1 move 12
expect 1 slider
$headless "$folder/bin/moradel" --headless 2>"$folder/panel.txt" &
panel=$!
awaitSocket
[ "$(stat -c %a "$socket")" = 600 ] || fail "the socket's mode is $(stat -c %a "$socket")"
[ "$(stat -c %a "$folder/run/moradel")" = 700 ] || fail "the folder's mode is $(stat -c %a "$folder/run/moradel")"
expect 4 wait --timeout 0.2 CheckBox1 true
# A second panel, from a folder of its own, finds the first one listening.
mkdir "$folder/second"
cp "$folder/bin/moradel" "$folder/second/"
printf 'port = virtual\n' >"$folder/second/tavrenio.sys"
$headless "$folder/second/moradel" --headless >/dev/null 2>"$folder/second.txt"
[ $? -eq 1 ] || fail "a second headless panel does not exit with 1"
[ "$(wc -l <"$folder/second.txt")" -eq 1 ] || fail "the second panel says: $(cat "$folder/second.txt")"
grep -q "another panel" "$folder/second.txt" || fail "the second panel says: $(cat "$folder/second.txt")"
drive
kill -TERM $panel
waited=0
while kill -0 $panel 2>/dev/null && [ $waited -lt 100 ]; do
    sleep 0.1
    waited=$((waited + 1))
done
wait $panel
code=$?
[ $code -eq 0 ] || fail "after SIGTERM the panel exits with $code"
[ ! -e "$socket" ] || fail "the socket is left behind"
[ ! -e "$folder/out/sequenza_temp.txt" ] || fail "SIGTERM saved the working sequence file"
expect 3 status
# Without XDG_RUNTIME_DIR: no socket, one line, exit 1.
env -u XDG_RUNTIME_DIR $headless "$folder/bin/moradel" --senza-finestra >/dev/null 2>"$folder/none.txt"
[ $? -eq 1 ] || fail "without XDG_RUNTIME_DIR a headless panel does not exit with 1"
# Qt itself warns of the missing variable too; the panel's own line is one.
[ "$(grep -c '^moradel:' "$folder/none.txt")" -eq 1 ] || fail "without XDG_RUNTIME_DIR it says: $(cat "$folder/none.txt")"
]=])

# The real window, on a virtual X server, driven only by moradelctl; quit --save as "&Salva ed
# Esci".
moradel_control_test(moradelctl_drives_the_window [=[
command -v xvfb-run >/dev/null || exit 77
env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM xvfb-run -a "$folder/bin/moradel" 2>"$folder/panel.txt" &
panel=$!
awaitSocket
drive
# The motor window's figures, as the window last looked: 200 steps forward and the sequence's.
sleep 0.5
expect 0 --json status
grep -q '"motor":{[^}]*"half_steps":[1-9]' "$folder/ctl.out" || fail "no motor figures: $(cat "$folder/ctl.out")"
expect 0 quit --save
waited=0
while kill -0 $panel 2>/dev/null && [ $waited -lt 100 ]; do
    sleep 0.1
    waited=$((waited + 1))
done
wait $panel
code=$?
[ $code -eq 0 ] || fail "after quit --save the panel exits with $code"
[ -e "$folder/bin/moradel.INI" ] || fail "quit --save wrote no settings"
]=])
