#!/bin/busybox sh
# /init of the emulated PC: loads the kernel's own parallel-port and speaker
# drivers, runs one scenario of emuload (named on the kernel command line as
# emuload.scenario=NAME) and reports on the serial console, outputs in base64.
/bin/busybox --install -s /bin
mkdir -p /proc /sys /dev /tmp /run/lock /etc
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
scenario=$(sed -n 's/.*emuload\.scenario=\([a-z]*\).*/\1/p' /proc/cmdline)
# The remote boot's one-way delays in milliseconds and the fast runs at each.
delays=$(sed -n 's/.*emuload\.delays=\([0-9,]*\).*/\1/p' /proc/cmdline | tr , ' ')
fast_runs=$(sed -n 's/.*emuload\.fastruns=\([0-9]*\).*/\1/p' /proc/cmdline)
# Whether the remote adapter is named by bus and device rather than by its
# port path (for a benchmark of an emuload that predates port paths).
by_device=$(sed -n 's/.*emuload\.bydevice=\([01]\).*/\1/p' /proc/cmdline)
# Whether the model's logs of port writes cross the console (not for figures alone).
model_logs=$(sed -n 's/.*emuload\.modellogs=\([01]\).*/\1/p' /proc/cmdline)
export PATH=/bin:/usr/sbin LD_LIBRARY_PATH=/lib64:/lib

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
# ftdi_gadget: a USB FT232H made in software: dummy_hcd joins a USB host
# controller to a device controller, configfs makes a gadget with the
# FT232H's identity, and FunctionFS hands its interface to the model of the
# chip, which keeps its sessions in /tmp/model.
ftdi_gadget() {
  for module in usb-common usbcore udc-core dummy_hcd configfs libcomposite usb_f_fs; do
    insmod /modules/$module.ko
  done
  mount -t configfs none /sys/kernel/config
  g=/sys/kernel/config/usb_gadget/ft232h
  mkdir -p $g/strings/0x409 $g/configs/c.1/strings/0x409 $g/functions/ffs.ftdi
  echo 0x0403 > $g/idVendor
  echo 0x6014 > $g/idProduct
  echo 0x0900 > $g/bcdDevice
  echo 0x0200 > $g/bcdUSB
  echo emuload > $g/strings/0x409/manufacturer
  echo "FT232H model" > $g/strings/0x409/product
  echo MODEL0001 > $g/strings/0x409/serialnumber
  echo ftdi > $g/configs/c.1/strings/0x409/configuration
  ln -s $g/functions/ffs.ftdi $g/configs/c.1/
  mkdir -p /dev/ffs /tmp/model
  mount -t functionfs ftdi /dev/ffs
  /ft232h_model /dev/ffs /tmp/model > /tmp/model.out 2>&1 &
  for _ in $(seq 50); do grep -q ready /tmp/model.out && break; sleep 0.1; done
  ls /sys/class/udc > $g/UDC
  for _ in $(seq 50); do [ -e /dev/bus/usb/001/002 ] && break; sleep 0.1; done
}
# remote_adapter: the adapter model exported by usbipd and attached back
# over the loopback through vhci-hcd, as a board on another machine would
# be; sets $remote to the -port= value of the attached adapter, by its USB
# port path (the device's name in sysfs).
remote_adapter() {
  ftdi_gadget
  for module in usbip-core usbip-host vhci-hcd sch_netem; do
    insmod /modules/$module.ko
  done
  ip link set lo up
  # usbip attach keeps a record of the connection there.
  mkdir -p /var/run/vhci_hcd
  usbipd -D
  for _ in $(seq 50); do usbip list -r 127.0.0.1 > /dev/null 2>&1 && break; sleep 0.1; done
  usbip bind -b 1-1
  usbip attach -r 127.0.0.1 -b 1-1
  remote=
  for _ in $(seq 100); do
    for device in /sys/bus/usb/devices/*; do
      [ "$(cat "$device/idVendor" 2> /dev/null)" = 0403 ] || continue
      case "$(readlink -f "$device")" in *vhci*) ;; *) continue ;; esac
      remote=ftdi:p:${device##*/}
      node=/dev/bus/usb/$(printf '%03d/%03d' "$(cat "$device/busnum")" "$(cat "$device/devnum")")
    done
    [ -n "$remote" ] && [ -e "$node" ] && break
    sleep 0.1
  done
  [ "${by_device:-0}" = 1 ] && remote=ftdi:d:${node#/dev/bus/usb/}
  echo "EMULOAD-NOTE remote adapter $remote"
}
# one_way_delay MS: every packet on the loopback waits MS milliseconds, so
# a round trip takes twice that.
one_way_delay() {
  /usr/sbin/tc qdisc del dev lo root 2> /dev/null
  [ "$1" -gt 0 ] && /usr/sbin/tc qdisc add dev lo root netem delay "$1ms" limit 100000
  echo "EMULOAD-NOTE delay $1 ms: $(/usr/sbin/tc qdisc show dev lo)"
}
# timed_report NAME COMMAND...: as report, with the run's wall time, start
# to exit, on a line of its own.
timed_report() {
  name=$1
  shift
  /port_timer time "$@" > /tmp/timed 2> /tmp/err
  sed '$d' /tmp/timed > /tmp/out
  timing=$(tail -n 1 /tmp/timed)
  echo "EMULOAD-RESULT $name ${timing##*status=}"
  base64 < /tmp/out | sed 's/^/EMULOAD-OUT /'
  base64 < /tmp/err | sed 's/^/EMULOAD-ERR /'
  echo "EMULOAD-DONE $name"
  echo "EMULOAD-TIME $name ${timing%% *}"
}
# session NAME: the model's files of the last session with port writes;
# the log of a pass is megabytes, so it crosses the serial console gzipped.
session() {
  last=$(ls /tmp/model/session-*.log | sed 's/.*session-\([0-9]*\).log/\1/' | sort -n | while read -r n; do
    [ -s /tmp/model/session-$n.log ] && echo $n; done | tail -n 1)
  # The model writes its figures once the chip has been idle a moment.
  sleep 0.2
  [ "${model_logs:-1}" = 1 ] && report "$1-log" gzip -c /tmp/model/session-$last.log
  report "$1-figures" cat /tmp/model/session-$last.txt
  report "$1-memory" cat /tmp/model/session-$last.mem
  report "$1-waits" cat /tmp/model/session-$last.waits
  # The emulated PC's memory holds a few of these logs, not a benchmark's worth.
  rm -f /tmp/model/session-$last.log
}
# nobody_user: the user without rights to any port.
nobody_user() {
  echo 'nobody:x:65534:65534:nobody:/:/bin/sh' > /etc/passwd
  echo 'nogroup:x:65534:' > /etc/group
}
with_keys() { printf '%024d' 0 | "$@"; }
# gpio_sim: Linux's simulated GPIO chip (built for this kernel, loaded
# unsigned), configured through configfs with the label of the Raspberry
# Pi 4's header chip and line names as the Pi's own kernels give them; its
# lines' pulls are set through sysfs once it is live.
gpio_sim() {
  insmod /modules/configfs.ko
  insmod /modules/irq_sim.ko
  insmod /modules/gpio-sim.ko
  mount -t configfs none /sys/kernel/config
  mount -t debugfs none /sys/kernel/debug
  mount -t tracefs none /sys/kernel/tracing
  c=/sys/kernel/config/gpio-sim/emuload
  mkdir -p $c/bank0
  echo 32 > $c/bank0/num_lines
  echo pinctrl-bcm2711 > $c/bank0/label
  for i in $(seq 0 31); do
    mkdir $c/bank0/line$i
    echo GPIO$i > $c/bank0/line$i/name
  done
  echo 1 > $c/live
  gpiochip=$(cat $c/bank0/chip_name)
  sim=/sys/bus/gpio/devices/$gpiochip
  gpiobase=$(sed -n "s/^$gpiochip: GPIOs \([0-9]*\)-.*/\1/p" /sys/kernel/debug/gpio)
  echo "EMULOAD-NOTE gpio-sim $gpiochip base $gpiobase"
}
# sim_pulls PULL-UP-LINE...: every line of the chip pulled down, those named pulled up.
sim_pulls() {
  for i in $(seq 0 31); do echo pull-down > $sim/sim_gpio$i/pull; done
  for i in "$@"; do echo pull-up > $sim/sim_gpio$i/pull; done
}
# sim_lines LINE...: the pull and the value of each line, one line each.
sim_lines() {
  for i in "$@"; do echo "$i $(cat $sim/sim_gpio$i/pull) $(cat $sim/sim_gpio$i/value)"; done
}
# traced NAME COMMAND...: reports the run as `report` does, and its events
# as NAME-events: the kernel's gpio_value event of every line set
# ("V TIME_US OFFSET VALUE") and each set-values ioctl ("I"), in a trace
# buffer big enough for a whole pass (the default holds a fraction of one),
# read once the run has ended; NAME-counts gives the buffer's overrun and
# the number of events it held, which the events read must match.
traced() {
  run=$1
  shift
  t=/sys/kernel/tracing
  echo 0 > $t/tracing_on
  echo 98304 > $t/buffer_size_kb
  echo > $t/trace
  echo 1 > $t/events/gpio/gpio_value/enable
  echo 'cmd == 0xc010b40f' > $t/events/syscalls/sys_enter_ioctl/filter
  echo 1 > $t/events/syscalls/sys_enter_ioctl/enable
  echo 1 > $t/tracing_on
  report "$run" "$@"
  echo 0 > $t/tracing_on
  echo 0 > $t/events/gpio/gpio_value/enable
  echo 0 > $t/events/syscalls/sys_enter_ioctl/enable
  report "$run-counts" sed -n 's/^overrun: //p; s/^entries: //p' $t/per_cpu/cpu0/stats
  awk -v base="$gpiobase" '
    / gpio_value: / { t = $(NF - 4); sub(":", "", t); sub("[.]", "", t); print "V", t + 0, $(NF - 2) - base, $NF; next }
    / sys_ioctl\(/ { print "I" }' < $t/trace > /tmp/$run.events
  report "$run-events" gzip -c /tmp/$run.events
  rm -f /tmp/$run.events
  echo > $t/trace
}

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
  ftdi)
    ftdi_gadget
    report ftdifast env EMULOAD_PORT=ftdi /emuload /image.bin -nosound
    session ftdifast
    report ftdislow env EMULOAD_PORT=ftdi EMULOAD_TRACE=/tmp/slow.vcd /emuload /image.bin -slow -nosound
    session ftdislow
    # The trace of that pass: its time steps and the time of the last one.
    report ftdislow-trace sh -c 'grep -c "^#" /tmp/slow.vcd; grep "^#" /tmp/slow.vcd | tail -n 1'
    # Ctrl-C during a pass on the adapter.
    (EMULOAD_PORT=ftdi /emuload /image.bin -slow -nosound > /tmp/break.out 2> /tmp/break.err; echo $? > /tmp/break.code) &
    for _ in $(seq 600); do grep -q 'programming\.' /tmp/break.out 2> /dev/null && break; sleep 0.1; done
    kill -INT $(pidof emuload)
    for _ in $(seq 300); do [ -s /tmp/break.code ] && break; sleep 0.1; done
    report ftdibreak sh -c 'cat /tmp/break.out; cat /tmp/break.err >&2; exit $(cat /tmp/break.code)' 
    report ftdireset env EMULOAD_PORT=ftdi /emuload -reset -nosound
    session ftdireset
    report ftditest with_keys env EMULOAD_PORT=ftdi /emuload -test
    session ftditest
    # The adapter there, but not for this user: the device node is root's.
    nobody_user
    report ftdinoperm su -s /bin/sh nobody -c 'EMULOAD_PORT=ftdi /emuload -reset -nosound' 
    # Unplugged mid-pass: the host's side of the bus drops the device, as
    # when the cable is pulled. (Unbinding the gadget from its controller
    # instead has been seen to hang some kernels' FunctionFS teardown.)
    (EMULOAD_PORT=ftdi /emuload /image.bin -slow -nosound > /tmp/unplug.out 2> /tmp/unplug.err; echo $? > /tmp/unplug.code) &
    for _ in $(seq 600); do grep -q 'programming\.\.' /tmp/unplug.out 2> /dev/null && break; sleep 0.1; done
    for device in /sys/bus/usb/devices/*; do
      [ "$(cat "$device/idVendor" 2> /dev/null)" = 0403 ] && echo 0 > "$device/authorized"
    done
    for _ in $(seq 300); do [ -s /tmp/unplug.code ] && break; sleep 0.1; done
    report ftdiunplug sh -c 'cat /tmp/unplug.out; cat /tmp/unplug.err >&2; exit $(cat /tmp/unplug.code)'
    report model-output cat /tmp/model.out
    ;;
  remote)
    # At each one-way delay on the loopback: fast passes, each timed start to
    # exit, and a slow pass, each with the model's files of its session.
    remote_adapter
    # The exported adapter and the attached one are twins: the same identity
    # and serial, each with its own socket.
    report remoteports /emuload -ports
    for delay in ${delays:-0 20}; do
      one_way_delay "$delay"
      for run in $(seq "${fast_runs:-1}"); do
        timed_report "remotefast$delay-$run" /bin/env EMULOAD_PORT="$remote" /emuload /image.bin -nosound
        session "remotefast$delay-$run"
        # A baseline to compare with runs in turn with it, under the same conditions.
        if [ -x /emuload-baseline ]; then
          timed_report "remotebase$delay-$run" /bin/env EMULOAD_PORT="$remote" /emuload-baseline /image.bin -nosound
          session "remotebase$delay-$run"
        fi
      done
      timed_report "remoteslow$delay" /bin/env EMULOAD_PORT="$remote" /emuload /image.bin -slow -nosound
      session "remoteslow$delay"
    done
    one_way_delay 0
    report model-output cat /tmp/model.out
    ;;
  ports)
    # The port list: first with the parallel port but no ppdev node, then
    # with all three kinds of port, as root and as a user with no rights to
    # any; then a reset run on every port that the list offers, selected by
    # its own value.
    insmod /modules/parport.ko
    insmod /modules/parport_pc.ko io=0x378 irq=none
    report portsnoppdev /emuload -ports
    insmod /modules/ppdev.ko
    ftdi_gadget
    report ports /emuload -ports
    nobody_user
    report portsnobody su -s /bin/sh nobody -c '/emuload -ports'
    n=0
    for value in $(/emuload -ports | tr -d '\r' | awk '{print $1}' | grep -v '^sim:FILE$'); do
      n=$((n + 1))
      report "use$n" /emuload -reset -nosound -port="$value"
    done
    ;;
  pair)
    # One port, one lock, whichever name reaches it. held FIRST SECOND NAME:
    # the line test through FIRST holds the port (its keys held back) while
    # a reset through SECOND, the same port by its other name, starts; the
    # reset must wait until the line test has ended, then run.
    port_drivers
    held() {
      rm -f /tmp/keys
      mkfifo /tmp/keys
      /emuload -test -port="$1" < /tmp/keys > /tmp/first.out 2> /tmp/first.err &
      first=$!
      exec 3> /tmp/keys
      for _ in $(seq 100); do grep -q 'set prg' /tmp/first.out && break; sleep 0.1; done
      /emuload -reset -nosound -port="$2" > /tmp/second.out 2> /tmp/second.err &
      second=$!
      for _ in $(seq 100); do grep -q 'waiting for' /tmp/second.err && break; sleep 0.1; done
      if kill -0 $second 2> /dev/null; then echo waited > /tmp/second.state; else echo ended > /tmp/second.state; fi
      printf '%024d' 0 >&3
      exec 3>&-
      wait $first
      echo $? > /tmp/first.code
      wait $second
      echo $? > /tmp/second.code
      report "$3" sh -c 'cat /tmp/second.state /tmp/first.code /tmp/second.code; cat /tmp/second.err >&2'
    }
    held io:0x378 /dev/parport0 pairioheld
    held /dev/parport0 io:0x378 pairppdevheld
    ;;
  gpio)
    gpio_sim
    # The default wiring: the strobes on lines 4-6 pulled up, as the
    # BCM2711's are at power-on; the mode and data lines pulled down.
    sim_pulls 4 5 6
    report gpioports /emuload -ports
    traced gpiofast env EMULOAD_PORT=gpio /emuload /image.bin -nosound
    traced gpioslow /emuload /image.bin -slow -nosound -port=gpio:pinctrl-bcm2711
    traced gpiotest with_keys /emuload -test -port=gpio:$gpiochip
    # Every line pulled down before a run: the request's pulls win, and after
    # exit every line rests at its pull.
    sim_pulls
    report gpiopullsbefore sim_lines 17 20 21 22 23 24 25 26 27 4 5 6
    traced gpioreset /emuload -reset -nosound -port=gpio:/dev/$gpiochip
    report gpiopullsafter sim_lines 17 20 21 22 23 24 25 26 27 4 5 6
    # A line that another program holds (here the kernel's sysfs interface).
    echo $((gpiobase + 25)) > /sys/class/gpio/export
    report gpiobusy /emuload -reset -nosound -port=gpio
    echo $((gpiobase + 25)) > /sys/class/gpio/unexport
    # Speed, tracing off: port writes through the chip against ppdev's in
    # the same boot, and the fast pass, each timed as a whole process.
    port_drivers
    for i in 1 2 3 4 5; do
      report bare-gpio /port_timer time /port_timer loop gpio - 172032
      report bare-ppdev /port_timer time /port_timer loop ppdev /dev/parport0 172032
      report pass-gpio /port_timer time /bin/env EMULOAD_PORT=gpio /emuload /image.bin -nosound
      report pass-ppdev /port_timer time /bin/env EMULOAD_PORT=/dev/parport0 /emuload /image.bin -nosound
    done
    nobody_user
    report gpionobody su -s /bin/sh nobody -c '/emuload -reset -nosound -port=gpio'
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
