#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Puts Debian's current amd64 kernel into the folder given, unpacked and not installed: the raw
# kernel (vmlinux, booted directly through its PVH entry), the modules of the parallel port and of
# a USB gadget on the emulated host controller, and the simulated GPIO chip, which Debian's kernel
# leaves out: built here from Debian's own source against that kernel's headers. Downloads only
# when the folder does not already hold the current version.
set -euo pipefail

mkdir -p "$1"
dest=$(cd "$1" && pwd)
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
modules=(parport parport_pc ppdev configfs usb-common usbcore udc-core dummy_hcd libcomposite
         usb_f_fs)
built=(irq_sim gpio-sim)
files=(vmlinux)
for module in "${modules[@]}" "${built[@]}"; do files+=("$module.ko"); done
have_all=1
for file in "${files[@]}"; do [[ -s $dest/$file ]] || have_all=0; done
if [[ $have_all -eq 1 && "$(cat "$dest/version" 2>/dev/null)" == "$wanted" ]]; then
    exit 0
fi

work=$(mktemp -d "$dest/fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "Fetching $wanted"
# apt's download user cannot enter a build folder under /root; fetch as the caller instead.
# The headers, their build scripts and the source come from the same upload as the kernel.
release=${package#linux-image-}
series=${version%%.*}.$(cut -d. -f2 <<<"$version")
packages=("$package=$version" "linux-headers-$release=$version"
          "linux-headers-${release%-*}-common=$version" "linux-kbuild-$series=$version"
          "linux-source-$series=$version")
download() {
    (cd "$work" && apt-get download -qq -o APT::Sandbox::User="$(id -un)" "${packages[@]}")
}
# Package lists older than the archive name a file that is gone: refresh them once.
download || { "${as_root[@]}" apt-get update -qq && download; }
deb=$(ls "$work/$package"_*.deb)
patterns=('./boot/vmlinuz-*')
for module in "${modules[@]}"; do patterns+=("*/$module.ko*"); done
dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$work" --wildcards "${patterns[@]}"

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

for module in "${modules[@]}"; do
    found=$(find "$work/lib" -name "$module.ko*" | head -n 1)
    case $found in
    *.ko.xz) xz -dc "$found" >"$work/$module.ko" ;;
    *.ko.zst) zstd -qdc "$found" >"$work/$module.ko" ;;
    *) cp "$found" "$work/$module.ko" ;;
    esac
done
# gpio-sim and the interrupt simulator it needs, out of tree. The simulator calls irq_to_desc,
# which the kernel does not export; generic_handle_irq does the same for a simple handler.
tree=$work/tree
mkdir -p "$tree"
for deb in "$work"/linux-headers-*.deb "$work"/linux-kbuild-*.deb; do
    dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$tree" --exclude './usr/share' ./usr
done
headers=$tree/usr/src/linux-headers-$release
sed -i "s|/usr/src/|$tree/usr/src/|" "$headers/Makefile"
source=linux-source-$series
dpkg-deb --fsys-tarfile "$work/$source"_*.deb | tar -x -O "./usr/src/$source.tar.xz" |
    xz -dc | tar -x -C "$work" "$source/kernel/irq/irq_sim.c" "$source/drivers/gpio/gpio-sim.c" \
        "$source/drivers/gpio/gpiolib.h"
simulator=$work/gpio-sim
mkdir -p "$simulator"
cp "$work/$source"/kernel/irq/irq_sim.c "$work/$source"/drivers/gpio/{gpio-sim.c,gpiolib.h} \
    "$simulator/"
sed -i 's/handle_simple_irq(irq_to_desc(irqnum))/generic_handle_irq(irqnum)/' \
    "$simulator/irq_sim.c"
grep -q 'generic_handle_irq(irqnum)' "$simulator/irq_sim.c" ||
    { echo "irq_sim.c no longer calls irq_to_desc as expected" >&2; exit 1; }
printf '#include <linux/module.h>\nMODULE_LICENSE("GPL");\n' >>"$simulator/irq_sim.c"
echo 'obj-m := irq_sim.o gpio-sim.o' >"$simulator/Kbuild"
make -s -C "$headers" M="$simulator" -j "$(nproc)" modules >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; exit 1; }
for module in "${built[@]}"; do mv "$simulator/$module.ko" "$work/"; done

for file in "${files[@]}"; do mv "$work/$file" "$dest/$file"; done
echo "$wanted" >"$dest/version"
