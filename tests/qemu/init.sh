#!/bin/busybox sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The emulated machine's init: mounts what the guest program needs, loads the modules of the run
# (the parallel port's whenever the machine has one, for the run itself or as the reference of
# the others), sets up the simulated GPIO chip or the USB gadget's bus, runs the guest program,
# and powers off.
bb=/bin/busybox
$bb mount -t proc proc /proc
$bb mount -t sysfs sysfs /sys
$bb mount -t devtmpfs devtmpfs /dev
$bb mount -t tmpfs tmpfs /tmp
echo "@up $($bb cut -d' ' -f1 /proc/uptime)"
load() {
    $bb insmod /modules/$1.ko $2 || echo "@error insmod $1"
}
case $moradel in
ppdev | gpio | ftdi | stepdir)
    for module in parport parport_pc ppdev; do load $module; done
    ;;
esac
case $moradel in
gpio | stepdir | limit)
    for module in configfs irq_sim gpio-sim; do load $module; done
    $bb mount -t configfs configfs /sys/kernel/config
    $bb mount -t tracefs tracefs /sys/kernel/tracing
    chip=/sys/kernel/config/gpio-sim/moradel
    $bb mkdir $chip $chip/bank0
    echo moradel-sim >$chip/bank0/label
    echo 8 >$chip/bank0/num_lines
    echo 1 >$chip/live || echo "@error gpio-sim"
    ;;
ftdi)
    for module in configfs usb-common usbcore udc-core libcomposite usb_f_fs; do load $module; done
    # Full speed, as an FT232R runs.
    load dummy_hcd is_high_speed=0
    $bb mount -t configfs configfs /sys/kernel/config
    ;;
esac
echo "@modules $($bb cut -d' ' -f1 /proc/uptime)"
/moradel/moradel-guest "$moradel"
echo "@exit $?"
$bb poweroff -f
