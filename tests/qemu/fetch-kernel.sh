#!/usr/bin/env bash
# Puts Debian's current amd64 kernel into the folder given, unpacked and not installed: the raw
# kernel (vmlinux, booted directly through its PVH entry) and the modules parport, parport_pc
# and ppdev. Downloads only when the folder does not already hold the current version.
set -euo pipefail

dest=$1
mkdir -p "$dest"

as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo -n)

# "linux-image-6.1.0-58-amd64 6.1.194-1": the package that the metapackage names, exactly.
current_kernel() {
    apt-cache show --no-all-versions linux-image-amd64 2>/dev/null |
        sed -n 's/^Depends:.*\(linux-image-[0-9][^ ,]*\) (= \([^)]*\)).*/\1 \2/p' | head -n 1
}

wanted=$(current_kernel)
if [[ -z $wanted && ! -s $dest/version ]]; then
    "${as_root[@]}" apt-get update -qq
    wanted=$(current_kernel)
fi
if [[ -z $wanted ]]; then
    # No package lists: keep what is there.
    [[ -s $dest/version ]] && exit 0
    echo "No kernel package found (apt-cache show linux-image-amd64)" >&2
    exit 1
fi
package=${wanted% *}
version=${wanted#* }
files=(vmlinux parport.ko parport_pc.ko ppdev.ko)
have_all=1
for file in "${files[@]}"; do [[ -s $dest/$file ]] || have_all=0; done
if [[ $have_all -eq 1 && "$(cat "$dest/version" 2>/dev/null)" == "$wanted" ]]; then
    exit 0
fi

work=$(mktemp -d "$dest/fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "Fetching $wanted"
# apt's download user cannot enter a build folder under /root; fetch as the caller instead.
download() {
    (cd "$work" && apt-get download -qq -o APT::Sandbox::User="$(id -un)" "$package=$version")
}
# Package lists older than the archive name a file that is gone: refresh them once.
download || { "${as_root[@]}" apt-get update -qq && download; }
deb=$(ls "$work"/*.deb)
dpkg-deb --fsys-tarfile "$deb" |
    tar -x -C "$work" --wildcards './boot/vmlinuz-*' '*/drivers/parport/parport.ko*' \
        '*/drivers/parport/parport_pc.ko*' '*/drivers/char/ppdev.ko*'

# The compressed kernel carries the raw one as its first xz stream.
vmlinuz=$(ls "$work"/boot/vmlinuz-*)
offset=$(LC_ALL=C grep -obUaP '\xfd7zXZ\x00' "$vmlinuz" | head -n 1 | cut -d: -f1)
[[ -n $offset ]] || { echo "No xz stream in $vmlinuz" >&2; exit 1; }
tail -c +$((offset + 1)) "$vmlinuz" >"$work/payload.xz"
xz -dc --single-stream "$work/payload.xz" >"$work/vmlinux"
# The PVH entry point (Xen note 18) is what lets QEMU boot it without a decompressor.
if ! readelf -n "$work/vmlinux" | grep -qE '\(0x00000012\)|PHYS32_ENTRY'; then
    echo "The kernel in $deb has no PVH entry note" >&2
    exit 1
fi

for module in parport parport_pc ppdev; do
    found=$(find "$work/lib" -name "$module.ko*" | head -n 1)
    case $found in
    *.ko.xz) xz -dc "$found" >"$work/$module.ko" ;;
    *.ko.zst) zstd -qdc "$found" >"$work/$module.ko" ;;
    *) cp "$found" "$work/$module.ko" ;;
    esac
done
for file in "${files[@]}"; do mv "$work/$file" "$dest/$file"; done
echo "$wanted" >"$dest/version"
