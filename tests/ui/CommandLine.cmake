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

# Further arguments of a test come after these two.
function(moradel_command_line_test name script)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/command-line/${name}.sh)
    file(WRITE ${file} "${command_line_prelude}${script}")
    add_test(NAME ${name} COMMAND sh ${file} $<TARGET_FILE:moradel> ${PROJECT_VERSION} ${ARGN})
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
# last VCD dump stays as it was and nothing is written: no display set, one set where nothing
# answers (an X display here or over TCP, a Wayland socket), an empty -display, a platform that
# is not installed. A platform with options, or a list with one that starts, starts the driver.
moradel_command_line_test(moradel_without_a_display [=[
printf 'port = virtual\nvcd = dump.vcd\n' >"$folder/bin/tavrenio.sys"
cd "$folder/out" || exit 1
# An X display number where nothing listens.
number=97
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do
    number=$((number - 1))
done
# $1: the variables, then the program's arguments.
refused() {
    variables=$1
    shift
    printf 'the last dump\n' >"$folder/bin/dump.vcd"
    $headless $variables "$folder/bin/moradel" "$@" >"$folder/out.txt" 2>"$folder/err.txt"
    status=$?
    case="$variables $*"
    [ $status -eq 1 ] || fail "without a display ($case) the program exits with $status"
    [ "$(wc -l <"$folder/err.txt")" -eq 1 ] || fail "($case) it says: $(cat "$folder/err.txt")"
    grep -q '^moradel: no display' "$folder/err.txt" || fail "($case) it says: $(cat "$folder/err.txt")"
    [ "$(cat "$folder/bin/dump.vcd")" = "the last dump" ] || fail "($case) the last dump was emptied"
    [ -z "$(ls "$folder/out")" ] || fail "($case) it wrote $(ls "$folder/out")"
}
refused ""
refused QT_QPA_PLATFORM=xcb
refused DISPLAY=:$number
refused DISPLAY=:$number.0
refused DISPLAY=unix:$number
refused DISPLAY=localhost:$number
refused DISPLAY=:$number -platform xcb
refused "WAYLAND_DISPLAY=nowhere XDG_RUNTIME_DIR=$folder/out"
refused "WAYLAND_DISPLAY=$folder/out/wayland-9 QT_QPA_PLATFORM=wayland"
refused QT_QPA_PLATFORM=bogus
refused "QT_QPA_PLATFORM=bogus;xcb"
refused "" -platform bogus
refused QT_QPA_PLATFORM=offscreen -platform bogus
refused "" -display ''
refused "" -display ":$number"

# The driver starts, and empties the dump down to its header.
printf 'port = virtual\nvcd = %s/out/started.vcd\n' "$folder" >"$folder/bin/tavrenio.sys"
for arguments in "-platform offscreen:fontengine=freetype" "-platform bogus;offscreen"; do
    rm -f "$folder/out/started.vcd"
    runUntil "$folder/out/started.vcd" $headless "$folder/bin/moradel" $arguments ||
        fail "the driver did not start with $arguments: $(cat "$folder/stderr.txt")"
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

# A user's own code that a capability copy of the program (in a folder the user owns, as the
# README's setcap of build/bin/moradel gives) could be made to load never runs raised: GTK's
# modules through the GTK platform theme (by its variable, or by a GNOME desktop's name), and a
# style plugin from a folder that a qt.conf beside the program names. The recorder notes the
# capabilities it finds; the same program without the capability shows that each way loads it.
add_library(moradel_capability_recorder MODULE CapabilityRecorder.cpp CapabilityRecorder.json)
target_link_libraries(moradel_capability_recorder PRIVATE Qt6::Widgets)
moradel_command_line_test(moradel_with_a_capability_runs_no_code_of_its_users_raised [=[
recorder=$3
installed=$4
[ -n "$runas" ] || exit 77
command -v setcap >/dev/null || exit 77
# The installation's plugins, and the recorder for a style.
mkdir -p "$folder/plugins/styles"
for kind in "$installed"/*; do
    [ "${kind##*/}" = styles ] || ln -s "$kind" "$folder/plugins/${kind##*/}"
done
cp "$recorder" "$folder/plugins/styles/librecorder.so"
printf '[Paths]\nPlugins = %s/plugins\n' "$folder" >"$folder/bin/qt.conf"
cp "$folder/bin/moradel" "$folder/bin/plain"
giveAway
setcap cap_sys_rawio+ep "$folder/bin/moradel" 2>/dev/null || exit 77
cd "$folder/out" || exit 1
record="$folder/out/record.txt"
# $1 program, $2 variables, then its arguments; until the record appears, $limit tenths of a
# second at most. Succeeds when it has.
recorded() {
    program=$1
    variables=$2
    shift 2
    rm -f "$record"
    $runas $headless MORADEL_TEST_RECORD="$record" $variables "$folder/bin/$program" \
        -platform $platform "$@" 2>>"$folder/stderr.txt" &
    pid=$!
    waited=0
    while [ ! -e "$record" ] && [ $waited -lt $limit ] && kill -0 $pid 2>/dev/null; do
        sleep 0.1
        waited=$((waited + 1))
    done
    # A moment more for a second load to write.
    sleep 0.5
    kill $pid 2>/dev/null
    wait $pid 2>/dev/null
    [ -e "$record" ]
}
check() {
    variables=$1
    shift
    limit=600
    recorded plain "$variables" "$@" || fail "without the capability ($variables $*) nothing is loaded"
    ! grep -q '^Cap\(Eff\|Prm\):.*[1-9a-f]' "$record" || fail "the plain copy holds: $(cat "$record")"
    # As long again, and three seconds more, for the record to appear if it is going to.
    limit=$((waited + 30))
    if recorded moradel "$variables" "$@"; then
        grep -q '^CapEff:' "$record" || fail "($variables $*) recorded: $(cat "$record")"
        ! grep -q '^Cap[A-Za-z]*:.*[1-9a-f]' "$record" ||
            fail "with the capability ($variables $*) the user's code ran with: $(cat "$record")"
    fi
}
platform=offscreen
check "" -style recorder
module=$folder/plugins/styles/librecorder.so
if [ -e "$installed/platformthemes/libqgtk3.so" ]; then
    check "QT_QPA_PLATFORMTHEME=gtk3 GTK_MODULES=$module"
    # The desktop's name chooses the theme on an X display only.
    if command -v Xvfb >/dev/null; then
        number=89
        while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do
            number=$((number - 1))
        done
        Xvfb :$number -nolisten tcp >/dev/null 2>&1 &
        server=$!
        trap 'kill $server 2>/dev/null; cleanup' EXIT
        waited=0
        while [ ! -e "/tmp/.X11-unix/X$number" ] && [ $waited -lt 100 ]; do
            sleep 0.1
            waited=$((waited + 1))
        done
        platform=xcb
        check "DISPLAY=:$number XDG_CURRENT_DESKTOP=GNOME GTK3_MODULES=$module"
        check "DISPLAY=:$number XDG_CURRENT_DESKTOP=GNOME GTK_MODULES=$module"
        platform=offscreen
    fi
fi
# Loaded after the capability was given up: the style plugin still runs, as its user.
limit=600
recorded moradel "" -style recorder || fail "the style plugin is not loaded with the capability"

# With the capability, the options that choose plugins are refused before anything starts.
for option in "-platformtheme gtk3" "-platformpluginpath $installed/platforms" \
    "--plugin evdevmouse"; do
    $runas $headless "$folder/bin/moradel" -platform offscreen $option >/dev/null 2>"$folder/err.txt"
    status=$?
    [ $status -eq 2 ] || fail "with the capability, $option gives $status"
    grep -q 'raised privileges' "$folder/err.txt" || fail "$option: $(cat "$folder/err.txt")"
done
]=] $<TARGET_FILE:moradel_capability_recorder> ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS})
