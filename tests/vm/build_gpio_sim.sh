#!/bin/bash
# Builds Linux's gpio-sim, which Debian's kernels leave out, as out-of-tree
# modules for the emulated PC's kernel: gpio-sim.c and gpiolib.h from
# drivers/gpio/ of Debian's linux-source package of the same series, and
# kernel/irq/irq_sim.c as a module of its own (its one use of irq_to_desc,
# which is not exported, becomes generic_handle_irq), against the kernel's
# headers (linux-headers-amd64). The modules are not signed; the kernel
# loads them all the same.
# usage: build_gpio_sim.sh OUTPUT-DIR KERNEL-VERSION
# Exits 77 when the source or the headers are not installed.
set -euo pipefail
out=$1 version=$2
series=$(echo "$version" | cut -d. -f1,2)
source=/usr/src/linux-source-$series.tar.xz
headers=/lib/modules/$version/build
[ -r "$source" ] || { echo "no $source (apt-get install linux-source-$series)"; exit 77; }
[ -d "$headers" ] || { echo "no headers for $version (apt-get install linux-headers-amd64)"; exit 77; }
command -v make > /dev/null && command -v gcc > /dev/null || { echo "no make or gcc"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
top=linux-source-$series
tar -xJf "$source" -C "$work" "$top/drivers/gpio/gpio-sim.c" "$top/drivers/gpio/gpiolib.h" "$top/kernel/irq/irq_sim.c"
mkdir "$work/m"
cp "$work/$top/drivers/gpio/gpio-sim.c" "$work/$top/drivers/gpio/gpiolib.h" "$work/$top/kernel/irq/irq_sim.c" "$work/m/"
grep -q 'handle_simple_irq(irq_to_desc(irqnum));' "$work/m/irq_sim.c" || { echo "irq_sim.c is not as expected"; exit 1; }
sed -i 's/handle_simple_irq(irq_to_desc(irqnum));/generic_handle_irq(irqnum);/' "$work/m/irq_sim.c"
echo 'MODULE_LICENSE("GPL");' >> "$work/m/irq_sim.c"
echo 'obj-m += irq_sim.o gpio-sim.o' > "$work/m/Kbuild"
make -s -C "$headers" M="$work/m" modules > "$work/make.log" 2>&1 || { cat "$work/make.log"; exit 1; }
mkdir -p "$out"
cp "$work/m/irq_sim.ko" "$work/m/gpio-sim.ko" "$out/"
