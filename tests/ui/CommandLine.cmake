# SPDX-License-Identifier: GPL-3.0-or-later
# The program's command line, run as a user would run it.

# Each test is a shell script, written here into the build folder, run on a copy of the program
# in a temporary folder of its own: `sh script.sh moradel version`.
set(command_line_prelude [=[
set -u
program=$1
version=$2
folder=$(mktemp -d) || exit 1
chmod 755 "$folder"
cleanup() {
    chmod -R u+w "$folder" 2>/dev/null
    rm -rf "$folder"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
mkdir "$folder/bin" "$folder/out"
cp "$program" "$folder/bin/moradel" || exit 1
chmod 755 "$folder/bin/moradel"
headless="env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM"
# Root writes into read-only folders: there the program runs as nobody.
runas=""
if [ "$(id -u)" = 0 ]; then
    runas="setpriv --reuid=65534 --regid=65534 --clear-groups"
fi
giveAway() {
    if [ -n "$runas" ]; then
        chown -R 65534:65534 "$folder"
    fi
}
# Runs a command in the background until the file $1 exists (a minute at most), then ends it.
# Succeeds when the file exists. $waited: the tenths of a second it took.
runUntil() {
    signal=$1
    shift
    "$@" 2>>"$folder/stderr.txt" &
    pid=$!
    waited=0
    while [ ! -e "$signal" ] && [ $waited -lt 600 ] && kill -0 $pid 2>/dev/null; do
        sleep 0.1
        waited=$((waited + 1))
    done
    kill $pid 2>/dev/null
    wait $pid 2>/dev/null
    [ -e "$signal" ]
}
]=])

function(moradel_command_line_test name script)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/command-line/${name}.sh)
    file(WRITE ${file} "${command_line_prelude}${script}")
    add_test(NAME ${name} COMMAND sh ${file} $<TARGET_FILE:moradel> ${PROJECT_VERSION})
    set_tests_properties(${name} PROPERTIES TIMEOUT 240 SKIP_RETURN_CODE 77)
endfunction()

# An option the program does not know, or an argument, is refused with the usage and status 2;
# Qt's own options pass.
moradel_command_line_test(moradel_refuses_unknown_options [=[
for arguments in "--bogus" "--version --bogus" "-h" "-platform" "sequenza.txt" "---version"; do
    # Without a display, so that a program that takes the argument does not stay open.
    $headless "$program" $arguments >"$folder/out.txt" 2>"$folder/err.txt"
    status=$?
    [ $status -eq 2 ] || fail "moradel $arguments exits with $status"
    grep -q "^Usage: moradel" "$folder/err.txt" || fail "moradel $arguments shows no usage"
    [ ! -s "$folder/out.txt" ] || fail "moradel $arguments writes to the standard output"
done
"$program" -platform offscreen --platform offscreen -style Fusion --style=Fusion -reverse \
    -widgetcount -qwindowtitle Moradel -display :9 -stylesheet none.qss --version \
    >"$folder/out.txt" || fail "Qt's options are refused"
[ "$(cat "$folder/out.txt")" = "moradel $version" ] || fail "the version is $(cat "$folder/out.txt")"
]=])

# An answer that cannot be written is a failure.
moradel_command_line_test(moradel_answer_to_a_full_disk [=[
for option in --version --help; do
    "$program" $option >/dev/full 2>"$folder/err.txt"
    status=$?
    [ $status -eq 1 ] || fail "moradel $option >/dev/full exits with $status"
    [ "$(wc -l <"$folder/err.txt")" -eq 1 ] || fail "moradel $option >/dev/full says no one line"
done
]=])

# Without a display the program says so in one line and ends before the driver starts, so the
# last VCD dump stays as it was.
moradel_command_line_test(moradel_without_a_display [=[
printf 'port = virtual\nvcd = dump.vcd\n' >"$folder/bin/tavrenio.sys"
printf 'the last dump\n' >"$folder/bin/dump.vcd"
cd "$folder/out" || exit 1
for platform in "" "QT_QPA_PLATFORM=xcb"; do
    $headless $platform "$folder/bin/moradel" >"$folder/out.txt" 2>"$folder/err.txt"
    status=$?
    [ $status -eq 1 ] || fail "without a display ($platform) the program exits with $status"
    [ "$(wc -l <"$folder/err.txt")" -eq 1 ] || fail "without a display it says: $(cat "$folder/err.txt")"
    [ "$(cat "$folder/bin/dump.vcd")" = "the last dump" ] || fail "the last dump was emptied"
done
]=])

# The driver file's outputs never open the files the program keeps: the settings file and the
# working sequence file, beside the program and in the current folder when it runs from a folder
# of its own, in the user's folders when it is installed (here: a folder it may not write). The
# dump started.vcd, opened last, tells that the driver has started.
moradel_command_line_test(moradel_keeps_its_files_from_the_driver_outputs [=[
mkdir -p "$folder/work" "$folder/config/moradel" "$folder/state/moradel"
giveAway
check() {
    target=$1
    rm -f "$folder/out/started.vcd"
    printf 'port = virtual\ntrace = %s\nvcd = %s/out/started.vcd\n' "$target" "$folder" \
        >"$folder/bin/tavrenio.sys"
    cd "$folder/work" || exit 1
    runUntil "$folder/out/started.vcd" $runas $headless XDG_CONFIG_HOME="$folder/config" \
        XDG_STATE_HOME="$folder/state" HOME="$folder/out" "$folder/bin/moradel" -platform offscreen ||
        fail "the driver did not start with trace = $target: $(cat "$folder/stderr.txt")"
    [ ! -e "$target" ] || fail "trace = $target was opened"
}
check "$folder/bin/moradel.INI"
check "$folder/work/sequenza_temp.txt"
chmod 555 "$folder/bin"
check "$folder/config/moradel/moradel.INI"
check "$folder/state/moradel/sequenza_temp.txt"
]=])

# A program given a capability reads no driver file of its user's: only the one beside it or the
# installation's. Here nobody's home folder, as the password database gives it (another
# /etc/passwd, in a mount namespace of its own), holds a driver file, as do the folders that the
# variables name; the same program without the capability shows that the user's file is there.
moradel_command_line_test(moradel_with_a_capability_ignores_the_users_driver_file [=[
[ -n "$runas" ] || exit 77
command -v setcap >/dev/null || exit 77
unshare --mount --propagation private true 2>/dev/null || exit 77
cp "$folder/bin/moradel" "$folder/bin/plain"
for config in "$folder/home/.config" "$folder/config"; do
    mkdir -p "$config/moradel"
    printf 'port = virtual\ntrace = %s/out/user.txt\n' "$folder" >"$config/moradel/tavrenio.sys"
done
grep -v '^nobody:' /etc/passwd >"$folder/passwd"
echo "nobody:x:65534:65534:nobody:$folder/home:/usr/sbin/nologin" >>"$folder/passwd"
giveAway
setcap cap_sys_rawio+ep "$folder/bin/moradel" 2>/dev/null || exit 77
cd "$folder/out" || exit 1
inNamespace() {
    exec unshare --mount --propagation private sh -c \
        'mount --bind "$0" /etc/passwd && exec "$@"' "$folder/passwd" "$@"
}
# Until the user's trace appears, $1 tenths of a second at most; succeeds when it has.
traced() {
    limit=$1
    shift
    rm -f "$folder/out/user.txt"
    inNamespace $runas $headless "$@" -platform offscreen 2>>"$folder/stderr.txt" &
    pid=$!
    waited=0
    while [ ! -e "$folder/out/user.txt" ] && [ $waited -lt $limit ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    kill $pid 2>/dev/null
    wait $pid 2>/dev/null
    [ -e "$folder/out/user.txt" ]
}
# The home folder from the database, then the folders that the variables name.
for variables in "-u HOME -u XDG_CONFIG_HOME" "XDG_CONFIG_HOME=$folder/config HOME=$folder/home"; do
    traced 600 $variables "$folder/bin/plain" ||
        fail "without the capability ($variables) the user's driver file is not read"
    # As long again, and three seconds more, for the trace to appear if it is going to.
    ! traced $((waited + 30)) $variables "$folder/bin/moradel" ||
        fail "with the capability ($variables) the user's driver file is read"
done
]=])
