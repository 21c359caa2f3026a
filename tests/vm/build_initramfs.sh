#!/bin/bash
# Builds the emulated PC's initramfs: busybox, /init, the kernel's parport,
# parport_pc, ppdev, evdev and pcspkr modules and those of a USB device made
# in software (dummy_hcd, libcomposite, usb_f_fs), USB/IP's (usbip-core,
# usbip-host, vhci-hcd) and netem's, emuload, port_timer and the FT232H model,
# usbip, usbipd and tc, with the libraries they need, and the test image.
# usage: build_initramfs.sh OUTPUT.gz KERNEL-VERSION EMULOAD PORT_TIMER IMAGE FT232H_MODEL [GPIO-SIM-DIR]
# GPIO-SIM-DIR holds gpio-sim.ko and irq_sim.ko, built by build_gpio_sim.sh.
# EMULOAD_BASELINE=FILE puts another emuload beside it, as /emuload-baseline,
# for a benchmark that compares the two within one boot.
set -euo pipefail
out=$1 version=$2 emuload=$3 port_timer=$4 image=$5 model=$6 gpio_sim=${7:-}
here=$(cd "$(dirname "$0")" && pwd)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
# The root stays open to every user of the emulated PC, as / is.
chmod 755 "$root"
mkdir -p "$root"/{bin,modules,proc,sys,dev,tmp}
cp /bin/busybox "$root/bin/busybox"
cp "$here/init.sh" "$root/init"
cp "$emuload" "$root/emuload"
cp "$port_timer" "$root/port_timer"
cp "$image" "$root/image.bin"
cp "$model" "$root/ft232h_model"
# Their debugging information is of no use in there (no debugger, no
# symbolizer) and would take half of the file system's room in memory.
strip --strip-debug "$root/emuload" "$root/port_timer" "$root/ft232h_model"
if [ -n "${EMULOAD_BASELINE:-}" ]; then
  cp "$EMULOAD_BASELINE" "$root/emuload-baseline"
  strip --strip-debug "$root/emuload-baseline"
fi
tools=()
for tool in usbip usbipd tc; do
  path=$(command -v "$tool" || true)
  [ -n "$path" ] || path=/usr/sbin/$tool
  [ -x "$path" ] || { echo "$tool not found (apt-get install usbip iproute2)"; exit 1; }
  mkdir -p "$root/usr/sbin"
  cp "$path" "$root/usr/sbin/$tool"
  tools+=("$path")
done
# The shared libraries, at the paths the binaries ask for.
for lib in $(ldd "$emuload" ${EMULOAD_BASELINE:+"$EMULOAD_BASELINE"} "$port_timer" "$model" "${tools[@]}" | awk '/=>/ { print $3 } /^\t\/.*ld-linux/ { print $1 }' | sort -u); do
  mkdir -p "$root$(dirname "$lib")"
  cp -L "$lib" "$root$lib"
done
for module in parport parport_pc ppdev evdev pcspkr usb-common usbcore udc-core dummy_hcd configfs libcomposite usb_f_fs \
  usbip-core usbip-host vhci-hcd sch_netem; do
  file=$(find "/lib/modules/$version" -name "$module.ko*" -print -quit)
  [ -n "$file" ] || { echo "module $module not found for $version"; exit 1; }
  case "$file" in
    *.ko) cp "$file" "$root/modules/$module.ko" ;;
    *.ko.xz) xz -dc "$file" > "$root/modules/$module.ko" ;;
    *.ko.zst) zstd -dqc "$file" > "$root/modules/$module.ko" ;;
    *.ko.gz) gzip -dc "$file" > "$root/modules/$module.ko" ;;
  esac
done
if [ -n "$gpio_sim" ]; then cp "$gpio_sim"/*.ko "$root/modules/"; fi
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) > "$out"
