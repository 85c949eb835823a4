#!/bin/busybox sh
# The emulated machine's init: mounts what the guest program needs, loads the parallel port's
# modules when the machine has a parallel port, runs the guest program, and powers off.
bb=/bin/busybox
$bb mount -t proc proc /proc
$bb mount -t sysfs sysfs /sys
$bb mount -t devtmpfs devtmpfs /dev
echo "@up $($bb cut -d' ' -f1 /proc/uptime)"
if [ "$moradel" = ppdev ]; then
    for module in parport parport_pc ppdev; do
        $bb insmod /modules/$module.ko || echo "@error insmod $module"
    done
    echo "@modules $($bb cut -d' ' -f1 /proc/uptime)"
fi
/moradel/moradel-guest "$moradel"
echo "@exit $?"
$bb poweroff -f
