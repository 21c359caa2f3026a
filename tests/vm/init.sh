#!/bin/busybox sh
# /init of the emulated PC: loads the kernel's own parallel-port and speaker
# drivers, runs one scenario of emuload (named on the kernel command line as
# emuload.scenario=NAME) and reports on the serial console, outputs in base64.
/bin/busybox --install -s /bin
mkdir -p /proc /sys /dev /tmp /run/lock
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
scenario=$(sed -n 's/.*emuload\.scenario=\([a-z]*\).*/\1/p' /proc/cmdline)
export PATH=/bin LD_LIBRARY_PATH=/lib64:/lib

port_drivers() {
  insmod /modules/parport.ko
  insmod /modules/parport_pc.ko io=0x378 irq=none
  insmod /modules/ppdev.ko
}
speaker_drivers() {
  insmod /modules/evdev.ko
  insmod /modules/pcspkr.ko
}
# report NAME COMMAND...: runs COMMAND, then its exit code and output.
report() {
  name=$1
  shift
  "$@" > /tmp/out 2> /tmp/err
  echo "EMULOAD-RESULT $name $?"
  base64 < /tmp/out | sed 's/^/EMULOAD-OUT /'
  base64 < /tmp/err | sed 's/^/EMULOAD-ERR /'
  echo "EMULOAD-DONE $name"
}
with_keys() { printf '%024d' 0 | "$@"; }

echo "EMULOAD-SCENARIO $scenario"
case "$scenario" in
  ppdev)
    port_drivers
    report ppdev env EMULOAD_PORT=/dev/parport0 /emuload /image.bin -nosound
    ;;
  io)
    report io env EMULOAD_PORT=io /emuload /image.bin -nosound
    ;;
  sound)
    port_drivers
    speaker_drivers
    ls /dev/input/by-path 2>/dev/null && echo "EMULOAD-NOTE by-path links exist"
    report sound env EMULOAD_PORT=/dev/parport0 /emuload -reset
    ;;
  linetest)
    port_drivers
    report linetest with_keys /emuload -test
    ;;
  bench)
    # Each is timed as a whole process, start-up included, so the bare loop
    # and emuload are measured alike.
    port_drivers
    for i in 1 2 3 4 5; do
      report bare-ppdev /port_timer time /port_timer loop ppdev /dev/parport0 172032
      report pass-ppdev /port_timer time /bin/env EMULOAD_PORT=/dev/parport0 /emuload /image.bin -nosound
      report bare-io /port_timer time /port_timer loop io 0x378 172032
      report pass-io /port_timer time /bin/env EMULOAD_PORT=io /emuload /image.bin -nosound
      report start-only /port_timer time /bin/env EMULOAD_PORT=sim /emuload
      report reset-sim /port_timer time /bin/env EMULOAD_PORT=sim /emuload -reset -nosound
    done
    ;;
esac
echo "EMULOAD-END"
poweroff -f
