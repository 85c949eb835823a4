#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building and running need; quick when all are there.
#   deps.sh        to build and run the panel
#   deps.sh test   also what the tests use: sigrok-cli and gtkwave (for vcd2fst) read back the
#                  Value Change Dumps, QEMU and busybox boot Debian's kernel, and make (with the
#                  libraries of the kernel's build tools) builds its simulated GPIO chip (ctest
#                  label qemu); Xvfb and Qt's GTK theme let the capability test try every
#                  route by which a theme could load a user's module
#   deps.sh fuzz   also clang and its libFuzzer runtime (scripts/fuzz.sh)
set -euo pipefail

# qt6-tools-dev has CMake's Qt6LinguistTools, qt6-l10n-tools lupdate and lrelease (the
# translations); qt6-translations-l10n is Qt's own, for its dialogs' buttons in Italian.
packages=(g++ cmake ninja-build pkg-config qt6-base-dev libgl-dev libgtest-dev libgmock-dev
          libbenchmark-dev libjpeg62-turbo-dev libftdi1-dev fonts-liberation qt6-tools-dev
          qt6-l10n-tools qt6-translations-l10n)
case "${1:-}" in
test)
    packages+=(sigrok-cli gtkwave xvfb qt6-gtk-platformtheme)
    if [[ $(dpkg --print-architecture) == amd64 ]]; then
        packages+=(qemu-system-x86 busybox-static xz-utils make libelf1 libssl3)
    fi
    ;;
fuzz)
    packages+=(clang libclang-rt-14-dev)
    ;;
esac

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
