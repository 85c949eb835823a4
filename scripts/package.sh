#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from debian/ in a copy of the source tree, build-package/moradel-*/,
# so that the checkout stays clean, then checks it with lintian. The package and its .changes
# land in build-package/. DEB_BUILD_OPTIONS=nocheck builds without the tests.
#   package.sh        install what building needs, build, check
#   package.sh deps   only install what building needs
set -euo pipefail
cd "$(dirname "$0")/.."

# One version: CMake's project version is the package's.
version=$(sed -n 's/^project(Moradel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
changelog=$(sed -n '1s/^moradel (\([^)]*\)).*/\1/p' debian/changelog)
metainfo=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' \
    data/desktop/org.example.moradel.metainfo.xml | head -n 1)
if [[ -z "$version" || "${changelog%%-*}" != "$version" || "$metainfo" != "$version" ]]; then
    echo "Version mismatch: CMakeLists.txt '$version', debian/changelog '$changelog'," \
        "newest release in the metainfo '$metainfo'" >&2
    exit 1
fi

profiles=()
[[ " ${DEB_BUILD_OPTIONS:-} " == *" nocheck "* ]] && profiles=(-Pnocheck)

as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
tools=(build-essential dpkg-dev lintian)
missing=()
for package in "${tools[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
updated=false
if [[ ${#missing[@]} -gt 0 ]]; then
    echo "Installing: ${missing[*]}"
    "${as_root[@]}" apt-get update -qq
    updated=true
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq \
        --no-install-recommends "${missing[@]}"
fi
if ! dpkg-checkbuilddeps "${profiles[@]}" >/dev/null 2>&1; then
    $updated || "${as_root[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get build-dep -y -qq \
        --no-install-recommends "${profiles[@]}" ./
fi

[[ "${1:-}" == deps ]] && exit 0

out=build-package
tree=$out/moradel-$version
rm -rf "$tree"
mkdir -p "$tree"
rm -f "$out"/moradel*_"$version"_*.{deb,ddeb,changes,buildinfo}
tar -c --exclude=./.git --exclude='./build*' --exclude=./run --exclude='*.user' . |
    tar -x -C "$tree"

(cd "$tree" && dpkg-buildpackage -b -us -uc -J"$(nproc)" "${profiles[@]}")
rm -rf "$tree"

changes=$(ls "$out"/moradel_"$version"_*.changes)
ls -l "$out"/moradel*_"$version"_*
# The .changes names the .deb and its debug symbols: lintian checks them all. Every tag shown,
# info and pedantic too; errors and warnings fail.
lintian --display-info --pedantic --fail-on error,warning "$changes"
