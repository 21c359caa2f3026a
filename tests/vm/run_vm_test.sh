#!/bin/bash
# emuload on an emulated PC: boots Debian's kernel in QEMU (TCG) with the
# emulated parallel port where the board would be, and runs through Linux's
# own parport_pc, ppdev, evdev and pcspkr drivers:
#   ppdev     a programming pass of a random 8 KB image through /dev/parport0
#   io        the same pass through direct port I/O (outb)
#   sound     a reset run with its beep, recorded by QEMU into a WAV file
#   linetest  the line test with its 24 keys
#   bench     bare loops of 172,032 port writes against emuload's fast pass
#   ftdi      the USB adapter: a model of the FT232H behind FunctionFS on
#             dummy_hcd, reached through libusb and libftdi: a fast and a slow
#             pass, a reset, the line test, and the adapter unplugged mid-pass
#   remote    the adapter model exported by usbipd and attached back over the
#             loopback through vhci-hcd (USB/IP), with netem holding every
#             packet 0 and then 20 ms: at each, a fast and a slow pass
#   gpio      Linux's gpio-sim chip (built here as a module for the kernel
#             that boots) through the GPIO character device: a fast and a
#             slow pass, the line test and a reset, each one's kernel events
#             grouped into port writes and judged line by line by the board
#             model; the pulls and levels after exit, a busy line, -ports
#   ports     the port list with the parallel port, its direct I/O and the
#             adapter, as root and as a user with no rights to any, and a
#             reset run on each port through the -port= value that it lists
#   pair      one lock per port: a reset through /dev/parport0 waits while a
#             line test through io:0x378 holds the port, and the other way round
# Each boot's log of port writes (QEMU's parallel_ioport_write trace) is
# checked against the same run on the simulated board, write for write, and
# fed into the board model. The boots are independent of each other and run
# at the same time, as many as the machine has cores for (EMULOAD_VM_BOOTS
# sets how many); the binaries are those of the build that runs the test.
#
# usage: run_vm_test.sh EMULOAD PORT_TIMER CHECK_PORT_LOG FT232H_MODEL CHECK_GPIO_EVENTS
#        run_vm_test.sh --check   (only says whether the test can run here)
set -euo pipefail
check_only=false
if [ "${1:-}" = "--check" ]; then check_only=true; fi
emuload=${1:-}
port_timer=${2:-}
checker=${3:-}
model=${4:-}
here=$(cd "$(dirname "$0")" && pwd)

skip() {
  echo "emulated PC test skipped: $*"
  echo "(install with: apt-get install qemu-system-x86 linux-image-amd64 busybox-static cpio usbip iproute2)"
  # CI installs all of it, so there a skip is a failure.
  if [ "${CI:-}" = "true" ] && ! $check_only; then exit 1; fi
  exit 77
}
command -v qemu-system-x86_64 > /dev/null || skip "qemu-system-x86_64 is not installed"
command -v cpio > /dev/null || skip "cpio is not installed"
# The USB/IP boot's tools, copied into the emulated PC.
[ -x /usr/sbin/usbip ] && [ -x /usr/sbin/usbipd ] || skip "usbip is not installed"
[ -x /usr/sbin/tc ] || command -v tc > /dev/null || skip "tc is not installed (iproute2)"
[ -x /bin/busybox ] && ! ldd /bin/busybox > /dev/null 2>&1 || skip "no static busybox (busybox-static)"
kernel=$(ls -v /boot/vmlinuz-* 2> /dev/null | tail -n 1 || true)
[ -n "$kernel" ] || skip "no kernel in /boot (linux-image-amd64)"
[ -r "$kernel" ] || skip "$kernel is not readable (it needs root)"
version=${kernel#/boot/vmlinuz-}
[ -d "/lib/modules/$version" ] || skip "no modules for $version"
if $check_only; then
  echo "emulated PC test: runs here (kernel $version)"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "kernel $version; emuload $emuload (${EMULOAD_BUILD_KIND:-build unknown})"
# gpio-sim, built for the kernel that boots; without its source or the
# kernel's headers the gpio boot alone is left out (in CI that is a failure).
gpio_checker=${5:-}
gpio_sim=$work/gpio-sim
gpio_note=$("$here/build_gpio_sim.sh" "$gpio_sim" "$version" 2>&1) && gpio_built=0 || gpio_built=$?
if [ "$gpio_built" -ne 0 ]; then
  echo "the gpio boot is left out: gpio-sim could not be built: $gpio_note"
  if [ "${CI:-}" = "true" ] || [ "$gpio_built" -ne 77 ]; then echo "FAIL: no gpio-sim"; exit 1; fi
  gpio_sim=
fi
# Random bytes after an 8051 jump: a raw image, which a random first byte
# (':' and a hex digit) could make a refused record file instead.
{ printf '\002'; head -c 8191 /dev/urandom; } > "$work/image.bin"
"$here/build_initramfs.sh" "$work/initrd.gz" "$version" "$emuload" "$port_timer" "$work/image.bin" "$model" "$gpio_sim"

. "$here/boot.sh"
# boot SCENARIO [QEMU ARGUMENTS...]: one boot of the emulated PC, its serial
# console into $work/SCENARIO.serial.
boot() {
  local scenario=$1
  shift
  local start=$SECONDS arguments="emuload.scenario=$scenario"
  # Fast and slow passes over USB/IP, without and with delay on the loopback.
  [ "$scenario" = remote ] && arguments+=" emuload.delays=0,20"
  # The gpio boot reads out two whole passes of kernel events: the longest.
  local seconds=600
  [ "$scenario" = gpio ] && seconds=1000
  boot_vm "$kernel" "$work/initrd.gz" "$work/$scenario.serial" "$seconds" "$arguments" "$@"
  echo "boot '$scenario': $((SECONDS - start)) s"
}

failed=0
fail() { echo "FAIL: $*"; failed=1; }

# check SCENARIO RESULT-NAME: the run in the VM printed and exited exactly as
# the same run on the simulated board ($work/NAME.expected.*).
check_output() {
  local scenario=$1 name=$2
  local code
  code=$("$here/serial_result.py" "$work/$scenario.serial" "$name" "$work/$name.out" "$work/$name.err") ||
    { fail "$name: no result on the serial console"; return; }
  [ "$code" = "$(cat "$work/$name.expected.code")" ] || fail "$name: exit code $code"
  cmp -s "$work/$name.out" "$work/$name.expected.out" || fail "$name: console output differs from the simulated board's"
  [ -s "$work/$name.err" ] && fail "$name: wrote to standard error: $(cat "$work/$name.err")"
  echo "$name: exit code $code, console output byte for byte as on the simulated board"
}

# expect NAME COMMAND...: runs COMMAND on the simulated board with a trace.
expect() {
  local name=$1
  shift
  set +e
  EMULOAD_PORT=sim EMULOAD_TRACE="$work/$name.vcd" "$@" > "$work/$name.expected.out" 2> /dev/null
  echo $? > "$work/$name.expected.code"
  set -e
}
expect ppdev "$emuload" "$work/image.bin" -nosound
sed -i "s|$work/image.bin|/image.bin|" "$work/ppdev.expected.out"
cp "$work/ppdev.expected.out" "$work/io.expected.out"
cp "$work/ppdev.expected.code" "$work/io.expected.code"
cp "$work/ppdev.vcd" "$work/io.vcd"
expect sound "$emuload" -reset
printf '%024d' 0 > "$work/keys"
expect linetest "$emuload" -test < "$work/keys"

# The slow pass takes its 57 s on the simulated board too: it runs beside
# the boots.
expect ftdislow "$emuload" "$work/image.bin" -slow -nosound &
slow_expected=$!
for run in ppdev:ftdifast linetest:ftditest; do
  for ext in expected.out expected.code vcd; do cp "$work/${run%%:*}.$ext" "$work/${run##*:}.$ext"; done
done
expect ftdireset "$emuload" -reset -nosound
for run in ppdev:gpiofast linetest:gpiotest ftdireset:gpioreset; do
  for ext in expected.out expected.code vcd; do cp "$work/${run%%:*}.$ext" "$work/${run##*:}.$ext"; done
done

# The QEMU arguments of each boot beyond the common ones: the log of port
# writes, the speaker's recording.
trace_to() { echo -trace parallel_ioport_write -D "$work/$1.log"; }
qemu_arguments() {
  case "$1" in
    ppdev | io | linetest) trace_to "$1" ;;
    sound) echo "$(trace_to sound) -audiodev wav,id=snd0,path=$work/sound.wav -machine pcspk-audiodev=snd0" ;;
    # Room for the kernel's trace buffer and the events of a pass.
    gpio) echo "-m 1024" ;;
  esac
}

# All boots, the longest first, as many at a time as there are cores (a
# TCG guest keeps one busy), one at least.
boots=${EMULOAD_VM_BOOTS:-$(nproc)}
((boots >= 1)) || boots=1
scenarios=(remote ftdi bench ports ppdev io sound linetest pair)
[ -n "$gpio_sim" ] && scenarios=(gpio "${scenarios[@]}")
echo "booting ${#scenarios[@]} emulated PCs, $boots at a time"
all_start=$SECONDS
declare -A running=() # process id -> scenario
for scenario in "${scenarios[@]}"; do
  while ((${#running[@]} >= boots)); do
    wait -n -p ended "${!running[@]}" || true
    unset "running[$ended]"
  done
  # shellcheck disable=SC2046 # the arguments are words without blanks
  boot "$scenario" $(qemu_arguments "$scenario") &
  running[$!]=$scenario
done
wait "${!running[@]}" "$slow_expected"
echo "all boots, and the slow pass on the simulated board beside them: $((SECONDS - all_start)) s"
sed -i "s|$work/image.bin|/image.bin|" "$work/ftdislow.expected.out"
for ext in expected.out expected.code vcd; do cp "$work/ftdislow.$ext" "$work/gpioslow.$ext"; done
unfinished=0
for scenario in "${scenarios[@]}"; do
  grep -q "EMULOAD-END" "$work/$scenario.serial" && continue
  echo "FAIL: the $scenario boot did not finish"
  tail -n 30 "$work/$scenario.serial"
  unfinished=1
done
[ "$unfinished" -eq 0 ] || exit 1

check_output ppdev ppdev
"$checker" "$work/ppdev.log" "$work/ppdev.vcd" "$work/image.bin" || fail "ppdev: port writes"

check_output io io
# No driver holds the port in this boot: only the firmware's probe at power-up
# (SeaBIOS writes 0xCC to the control and 0xAA to the data register) comes first.
"$checker" "$work/io.log" "$work/io.vcd" "$work/image.bin" --max-writes-before=2 || fail "io: port writes"

check_output sound sound
"$checker" "$work/sound.log" "$work/sound.vcd" - || fail "sound: port writes"
grep -q "EMULOAD-NOTE by-path" "$work/sound.serial" && fail "sound: the VM has by-path links, so finding the speaker by name is not tested"
"$here/analyze_wav.py" "$work/sound.wav" --expect 800:100,400:150 || fail "sound: tones"

check_output linetest linetest
"$checker" "$work/linetest.log" "$work/linetest.vcd" - || fail "linetest: port writes"

# The USB adapter: every run as on the simulated board, the model's port
# writes write for write, every hold on the chip's clock.
ftdi_file() { "$here/serial_result.py" "$work/ftdi.serial" "$1" "$work/$2" "$work/$2.err" > /dev/null; }
for run in ftdifast ftdislow ftdireset ftditest; do
  check_output ftdi "$run"
  { ftdi_file "$run-log" "$run.model.log.gz" && gunzip "$work/$run.model.log.gz"; } || { fail "$run: no model log"; continue; }
  ftdi_file "$run-figures" "$run.figures" || fail "$run: no model figures"
  image=-
  case "$run" in ftdifast | ftdislow) image=$work/image.bin ;; esac
  "$checker" "$work/$run.model.log" "$work/$run.vcd" "$image" --max-writes-before=2 || fail "$run: port writes at the adapter"
  echo "$run: model $(cat "$work/$run.figures")"
done
figures() { sed -n "s/.*\b$2=\([0-9]*\).*/\1/p" "$work/$1.figures"; }
if [ -s "$work/ftdislow.figures" ]; then
  hold=$(figures ftdislow shortest_hold_ns)
  short=$(figures ftdislow pulses_under_1ms)
  span=$(figures ftdislow span_ns)
  # One pulse is short by the protocol: the opening's state latch, which
  # runs before the options are read.
  [ "$short" -eq 1 ] || fail "ftdislow: $short strobe pulses held under 1 ms on the wire (1 expected: the opening's)"
  [ "$hold" -ge 1000000 ] || fail "ftdislow: a strobe held for $hold ns, less than 1 ms"
  # The span is printed, and held only to a bound that a stuck pipeline
  # would break: under software emulation it moves with the machine's load
  # (+0.1 % on an idle machine, +11 % seen beside other emulated PCs), so
  # the figure against its goal is the benchmark's (scripts/bench-remote).
  floor=57344000000
  awk -v s="$span" -v f="$floor" 'BEGIN { printf "ftdislow: span %.6f s in model time against its floor of %.3f s: %+.3f %%\n", s / 1e9, f / 1e9, (s / f - 1) * 100; exit !(s >= f && s <= f * 1.25) }' ||
    fail "ftdislow: the span is not within 25 % of the floor"
fi
# The trace of the slow pass on the adapter: one time step per write, the
# last at the pass's time on the wire.
if "$here/serial_result.py" "$work/ftdi.serial" ftdislow-trace "$work/slowtrace.out" "$work/slowtrace.err" > /dev/null; then
  steps=$(sed -n 1p "$work/slowtrace.out")
  last=$(sed -n '2s/^#//p' "$work/slowtrace.out")
  [ "$steps" = "$(grep -c '^#' "$work/ftdislow.vcd")" ] || fail "ftdislow: the trace has $steps time steps"
  [ "$last" -ge 57364000000 ] && [ "$last" -le 57400000000 ] || fail "ftdislow: the trace ends at $last ns, not at the pass's time on the wire"
  echo "ftdislow: trace of $steps time steps, the last at $last ns of wire time"
else
  fail "ftdislow: no trace"
fi
code=$("$here/serial_result.py" "$work/ftdi.serial" ftdibreak "$work/break.out" "$work/break.err") || code=missing
[ "$code" = 255 ] || fail "ftdibreak: exit code $code, not 255"
grep -q '\^C' "$work/break.out" || fail "ftdibreak: no ^C"
grep -q "^done" "$work/break.out" && fail "ftdibreak: the pass claims to be done"
echo "ftdibreak: Ctrl-C during the pass: exit code $code"
transfers=$(figures ftdifast transfers)
[ -n "$transfers" ] && [ "$transfers" -le 100 ] || fail "ftdifast: $transfers transfers for one pass"
code=$("$here/serial_result.py" "$work/ftdi.serial" ftdiunplug "$work/unplug.out" "$work/unplug.err") || code=missing
[ "$code" = 1 ] || fail "ftdiunplug: exit code $code, not 1"
grep -q "unplugged" "$work/unplug.err" || fail "ftdiunplug: no message that says why: $(cat "$work/unplug.err")"
grep -q "^done" "$work/unplug.out" && fail "ftdiunplug: the pass claims to be done"
echo "ftdiunplug: exit code $code; $(head -n 1 "$work/unplug.err")"
code=$("$here/serial_result.py" "$work/ftdi.serial" ftdinoperm "$work/noperm.out" "$work/noperm.err") || code=missing
[ "$code" = 1 ] || fail "ftdinoperm: exit code $code, not 1"
grep -q "udev rule 60-emuload-ftdi.rules" "$work/noperm.err" || fail "ftdinoperm: no word of the udev rule: $(cat "$work/noperm.err")"
echo "ftdinoperm: exit code $code; $(head -n 1 "$work/noperm.err")"

# The port list, as the console shows it (its lines end in CR LF).
ports_result() {
  local code
  code=$("$here/serial_result.py" "$work/ports.serial" "$1" "$work/$1.out" "$work/$1.err") || code=missing
  [ "$code" = 0 ] || fail "$1: exit code $code"
  tr -d '\r' < "$work/$1.out" > "$work/$1.lines"
}
# line_with FILE START TEXT: FILE has a line that begins with START and
# holds TEXT; with --end, one that ends with it.
line_with() {
  local at=contains
  if [ "$1" = --end ]; then at=ends; shift; fi
  awk -v start="$2" -v text="$3" -v at="$at" 'index($0, start) == 1 &&
      (at == "contains" ? index($0, text) > 0 : substr($0, length($0) - length(text) + 1) == text) { found = 1 }
      END { exit !found }' "$1"
}
# The adapter over USB/IP, without and with 20 ms one way: every pass as on
# the simulated board and write for write at the adapter, a slow pass's
# holds each 1 ms and its span, idle time included, printed and held only
# to the bound of a stuck pipeline, 25 % (under software emulation it moves
# with the machine's load; scripts/bench-remote gives the figure against
# its goal).
remote_file() { "$here/serial_result.py" "$work/remote.serial" "$1" "$work/$2" "$work/$2.err" > /dev/null; }
for delay in 0 20; do
  for run in "remotefast$delay-1:ftdifast" "remoteslow$delay:ftdislow"; do
    name=${run%%:*} like=${run##*:}
    for ext in expected.out expected.code vcd; do cp "$work/$like.$ext" "$work/$name.$ext"; done
    check_output remote "$name"
    { remote_file "$name-log" "$name.model.log.gz" && gunzip -f "$work/$name.model.log.gz"; } ||
      { fail "$name: no model log"; continue; }
    remote_file "$name-figures" "$name.figures" || fail "$name: no model figures"
    "$checker" "$work/$name.model.log" "$work/$name.vcd" "$work/image.bin" --max-writes-before=2 ||
      fail "$name: port writes at the adapter"
    echo "$name: model $(cat "$work/$name.figures")"
  done
  slow=remoteslow$delay
  [ -s "$work/$slow.figures" ] || continue
  [ "$(figures "$slow" pulses_under_1ms)" -eq 1 ] || fail "$slow: strobe pulses held under 1 ms on the wire"
  [ "$(figures "$slow" shortest_hold_ns)" -ge 1000000 ] || fail "$slow: a strobe held less than 1 ms"
  bound=1.25
  awk -v s="$(figures "$slow" span_ns)" -v d="$delay" -v b="$bound" 'BEGIN { printf "%s: %d ms one way: span %.6f s in chip time against its floor of 57.344 s: %+.3f %%\n", "'"$slow"'", d, s / 1e9, (s / 57344e6 - 1) * 100; exit !(s >= 57344e6 && s <= 57344e6 * b) }' ||
    fail "$slow: the span is not within $(awk -v b="$bound" 'BEGIN { print (b - 1) * 100 }') % of the floor"
done
# The exported adapter and the attached one share their identity and serial:
# each is listed by its socket, and the passes above opened the attached one so.
code=$("$here/serial_result.py" "$work/remote.serial" remoteports "$work/remoteports.out" "$work/remoteports.err") || code=missing
[ "$code" = 0 ] || fail "remoteports: exit code $code"
tr -d '\r' < "$work/remoteports.out" > "$work/remoteports.lines"
for value in ftdi:p:1-1 ftdi:p:2-1; do
  line_with "$work/remoteports.lines" "$value " "FT232H" || fail "remoteports: no line for $value"
done
echo "remote: the port list with the exported adapter and the attached one:"
grep ftdi "$work/remoteports.lines" | sed 's/^/  /'

ports_result portsnoppdev
line_with --end "$work/portsnoppdev.lines" "/dev/parport0 " "load the ppdev driver: sudo modprobe ppdev" ||
  fail "portsnoppdev: no /dev/parport0 line that tells to load ppdev: $(cat "$work/portsnoppdev.lines")"
echo "ports: before ppdev is loaded:"
sed 's/^/  /' "$work/portsnoppdev.lines"
ports_result ports
for value in /dev/parport0 io:0x378 ftdi:s:0x0403:0x6014:MODEL0001; do
  line_with --end "$work/ports.lines" "$value " " - may be opened now" || fail "ports: no line '$value ... may be opened now'"
done
echo "ports: as root:"
sed 's/^/  /' "$work/ports.lines"
ports_result portsnobody
line_with "$work/portsnobody.lines" "/dev/parport0 " "lp group" || fail "portsnobody: /dev/parport0 without the lp group"
line_with "$work/portsnobody.lines" "io:0x378 " "CAP_SYS_RAWIO" || fail "portsnobody: io:0x378 without CAP_SYS_RAWIO"
line_with "$work/portsnobody.lines" "ftdi:" "udev rule 60-emuload-ftdi.rules" || fail "portsnobody: the adapter without the udev rule"
echo "ports: as nobody:"
sed 's/^/  /' "$work/portsnobody.lines"
# A reset run on every port of the list, by its value: as on the simulated board.
uses=0
while read -r value; do
  uses=$((uses + 1))
  for ext in out code; do cp "$work/ftdireset.expected.$ext" "$work/use$uses.expected.$ext"; done
  echo "use$uses: -port=$value"
  check_output ports "use$uses"
  grep -q "^All done" "$work/use$uses.out" 2> /dev/null || fail "use$uses: -port=$value is not all done"
done < <(awk '{ print $1 }' "$work/ports.lines" | grep -v '^sim:FILE$')
"$here/serial_result.py" "$work/ports.serial" "use$((uses + 1))" /dev/null /dev/null > /dev/null &&
  fail "ports: the VM ran more ports than its list had"

# One port, one lock: the reset through the port's other name waited while
# the line test held the port, then ran.
for pair in "pairioheld:waiting for /dev/parport0, which another program holds" \
  "pairppdevheld:waiting for io:0x378, which another run holds (lock on /dev/parport0)"; do
  name=${pair%%:*}
  code=$("$here/serial_result.py" "$work/pair.serial" "$name" "$work/$name.out" "$work/$name.err") || code=missing
  [ "$code" = 0 ] || fail "$name: exit code $code"
  [ "$(tr '\n' ' ' < "$work/$name.out")" = "waited 0 0 " ] ||
    fail "$name: the reset did not wait for the line test, or a run failed: $(cat "$work/$name.out")"
  grep -qF "${pair#*:}" "$work/$name.err" || fail "$name: no '${pair#*:}': $(cat "$work/$name.err")"
  echo "$name: $(tr '\n' ' ' < "$work/$name.out")- $(head -n 1 "$work/$name.err")"
done
if [ -n "$gpio_sim" ]; then
  grep -a "EMULOAD-NOTE gpio-sim" "$work/gpio.serial" | head -n 1
  # Each run as on the simulated board, and its kernel events as its writes there.
  for run in gpiofast gpioslow gpiotest gpioreset; do
    check_output gpio "$run"
    # The trace buffer's overrun and the events it held, one a line.
    counts=$("$here/serial_result.py" "$work/gpio.serial" "$run-counts" "$work/$run.counts" /dev/null > /dev/null &&
      tr -d '\r' < "$work/$run.counts" | tr '\n' ' ') || counts=missing
    { "$here/serial_result.py" "$work/gpio.serial" "$run-events" "$work/$run.events.gz" /dev/null > /dev/null &&
      gunzip "$work/$run.events.gz"; } || { fail "$run: no events"; continue; }
    image=-
    hold=
    case "$run" in gpiofast | gpioslow) image=$work/image.bin ;; esac
    [ "$run" = gpioslow ] && hold=--min-hold-us=1000
    echo "$run:"
    # shellcheck disable=SC2086 # $hold is one word or none
    "$gpio_checker" "$work/$run.events" "$work/$run.vcd" "$image" $hold > "$work/$run.judged" && judged=0 || judged=1
    sed 's/^/  /' "$work/$run.judged"
    [ "$judged" -eq 0 ] || fail "$run: the kernel's events are not the simulated board's writes"
    read -r entries overrun _ <<< "$counts"
    [ "$overrun" = 0 ] || fail "$run: the kernel's trace buffer lost events (overrun '$overrun')"
    [ "$entries" = "$(wc -l < "$work/$run.events")" ] ||
      fail "$run: the trace buffer held '$entries' events, $(wc -l < "$work/$run.events") were read"
    echo "  trace buffer: $entries events, overrun $overrun"
  done
  # Every line pulled down before the reset; after it the strobes are pulled
  # up by the request, and every line rests at its pull.
  gpio_lines() {
    "$here/serial_result.py" "$work/gpio.serial" "$1" "$work/$1.out" /dev/null > /dev/null || { fail "$1: missing"; return; }
    tr -d '\r' < "$work/$1.out"
  }
  gpio_lines gpiopullsbefore > "$work/pullsbefore"
  gpio_lines gpiopullsafter > "$work/pullsafter"
  printf '%s\n' "17 pull-down 0" "20 pull-down 0" "21 pull-down 0" "22 pull-down 0" "23 pull-down 0" "24 pull-down 0" \
    "25 pull-down 0" "26 pull-down 0" "27 pull-down 0" "4 pull-up 1" "5 pull-up 1" "6 pull-up 1" > "$work/pullsrest"
  grep -q ' pull-up' "$work/pullsbefore" && fail "gpio: a line was pulled up before the reset: $(cat "$work/pullsbefore")"
  cmp -s "$work/pullsafter" "$work/pullsrest" ||
    fail "gpio: after the reset the lines are not at their rest levels: $(tr '\n' ';' < "$work/pullsafter")"
  echo "gpio: every line pulled down before a reset; after it (line, pull, value): $(tr '\n' ';' < "$work/pullsafter")"
  ports_result_gpio() {
    local code
    code=$("$here/serial_result.py" "$work/gpio.serial" "$1" "$work/$1.out" "$work/$1.err") || code=missing
    echo "$code"
  }
  code=$(ports_result_gpio gpioports)
  tr -d '\r' < "$work/gpioports.out" > "$work/gpioports.lines"
  [ "$code" = 0 ] || fail "gpioports: exit code $code"
  grep -q '^gpio:pinctrl-bcm2711 .*32 lines.*default lines free - may be opened now$' "$work/gpioports.lines" ||
    fail "gpioports: no line for the chip: $(cat "$work/gpioports.lines")"
  echo "gpio: -ports:"
  sed 's/^/  /' "$work/gpioports.lines"
  code=$(ports_result_gpio gpiobusy)
  [ "$code" = 1 ] || fail "gpiobusy: exit code $code, not 1"
  grep -q 'line 25 (GPIO25), for D5, is held by "sysfs"' "$work/gpiobusy.err" ||
    fail "gpiobusy: the refusal does not name the line and its consumer: $(cat "$work/gpiobusy.err")"
  echo "gpiobusy: exit code $code; $(head -n 1 "$work/gpiobusy.err")"
  code=$(ports_result_gpio gpionobody)
  [ "$code" = 1 ] || fail "gpionobody: exit code $code, not 1"
  grep -q '60-emuload-gpio.rules' "$work/gpionobody.err" ||
    fail "gpionobody: no word of the udev rule: $(cat "$work/gpionobody.err")"
  echo "gpionobody: exit code $code; $(head -n 1 "$work/gpionobody.err")"
  # Speed, as figures, tracing off: a port write through the GPIO chip
  # against one through ppdev, in the same boot.
  python3 - "$here" "$work/gpio.serial" <<'PY'
import base64, sys
sys.path.insert(0, sys.argv[1])
import serial_result
def best(name):
    times = []
    for run in serial_result.results(sys.argv[2], name):
        out = base64.b64decode(run["out"]).decode()
        fields = dict(f.split("=") for f in [l for l in out.splitlines() if l.startswith("elapsed_ns=")][-1].split())
        assert run["code"] == 0 and fields["status"] == "0", (name, run["code"], fields)
        times.append(int(fields["elapsed_ns"]))
    assert len(times) == 5, (name, len(times))
    return min(times)
bare_gpio, bare_ppdev = best("bare-gpio"), best("bare-ppdev")
pass_gpio, pass_ppdev = best("pass-gpio"), best("pass-ppdev")
print("speed on the emulated PC (TCG), gpio-sim against ppdev in the same boot, best of 5, whole processes:")
print("  bare loop of 172,032 writes: GPIO %.1f ms (%.2f us a write), ppdev %.1f ms (%.2f us a write): GPIO %.2f times ppdev"
      % (bare_gpio / 1e6, bare_gpio / 172032e3, bare_ppdev / 1e6, bare_ppdev / 172032e3, bare_gpio / bare_ppdev))
print("  emuload -nosound fast pass: GPIO %.1f ms, ppdev %.1f ms (each with its 20 ms of waits)" % (pass_gpio / 1e6, pass_ppdev / 1e6))
PY
fi

# Speed, as figures: no trace in this boot, so QEMU logs nothing per write.
python3 - "$here" "$work/bench.serial" "$boots at a time; emuload as built here: ${EMULOAD_BUILD_KIND:-unknown}" <<'PY'
import base64, sys
sys.path.insert(0, sys.argv[1])
import serial_result
serial = sys.argv[2]
def best(name):
    runs = serial_result.results(serial, name)
    assert len(runs) == 5, (name, len(runs))
    times = []
    for run in runs:
        out = base64.b64decode(run["out"]).decode()
        line = [l for l in out.splitlines() if l.startswith("elapsed_ns=")][-1]
        fields = dict(f.split("=") for f in line.split())
        assert run["code"] == 0 and fields["status"] == "0", (name, run["code"], fields)
        times.append(int(fields["elapsed_ns"]))
    return min(times)
print("speed on the emulated PC (TCG), best of 5 (boots %s):" % sys.argv[3])
for path in ("ppdev", "io"):
    bare = best("bare-" + path)
    run = best("pass-" + path)
    pass_only = run - 20_000_000
    print("  %-5s bare loop of 172,032 writes (whole process) %7.1f ms; emuload -nosound %7.1f ms, less its 20 ms of waits %7.1f ms: "
          "%+.1f %% over the bare loop" % (path, bare / 1e6, run / 1e6, pass_only / 1e6, (pass_only / bare - 1) * 100))
start, reset = best("start-only"), best("reset-sim")
print("  start-up and banner alone %.1f ms; a -reset -nosound run on the simulated board %.1f ms, so its one "
      "10 ms wait costs %.1f ms here" % (start / 1e6, reset / 1e6, (reset - start) / 1e6))
PY

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "emulated PC: all runs matched the simulated board write for write"
