#!/bin/bash
# emuload on an emulated PC: boots Debian's kernel in QEMU (TCG) with the
# emulated parallel port where the board would be, and runs through Linux's
# own parport_pc, ppdev, evdev and pcspkr drivers:
#   ppdev     a programming pass of a random 8 KB image through /dev/parport0
#   io        the same pass through direct port I/O (outb)
#   sound     a reset run with its beep, recorded by QEMU into a WAV file
#   linetest  the line test with its 24 keys
#   bench     bare loops of 172,032 port writes against emuload's fast pass
# Each boot's log of port writes (QEMU's parallel_ioport_write trace) is
# checked against the same run on the simulated board, write for write, and
# fed into the board model.
#
# usage: run_vm_test.sh SOURCE-DIR CHECK_PORT_LOG
#        run_vm_test.sh --check   (only says whether the test can run here)
set -euo pipefail
check_only=false
if [ "${1:-}" = "--check" ]; then check_only=true; fi
source_dir=${1:-}
checker=${2:-}
here=$(cd "$(dirname "$0")" && pwd)

skip() {
  echo "emulated PC test skipped: $*"
  echo "(install with: apt-get install qemu-system-x86 linux-image-amd64 busybox-static cpio)"
  # CI installs all of it, so there a skip is a failure.
  if [ "${CI:-}" = "true" ] && ! $check_only; then exit 1; fi
  exit 77
}
command -v qemu-system-x86_64 > /dev/null || skip "qemu-system-x86_64 is not installed"
command -v cpio > /dev/null || skip "cpio is not installed"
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
echo "kernel $version; building emuload (release) ..."
cmake -S "$source_dir" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DEMULOAD_TESTS=OFF > /dev/null
cmake --build "$work/build" -j "$(nproc)" --target emuload port_timer > /dev/null
emuload=$work/build/src/emuload
head -c 8192 /dev/urandom > "$work/image.bin"
"$here/build_initramfs.sh" "$work/initrd.gz" "$version" "$emuload" "$work/build/tools/port_timer" "$work/image.bin"

# boot SCENARIO [QEMU ARGUMENTS...]: one boot of the emulated PC.
boot() {
  local scenario=$1
  shift
  local start=$SECONDS
  timeout 600 qemu-system-x86_64 -accel tcg -cpu max -m 256 -nodefaults -nographic -serial stdio -no-reboot \
    -kernel "$kernel" -initrd "$work/initrd.gz" \
    -append "console=ttyS0 quiet panic=-1 emuload.scenario=$scenario" \
    -chardev null,id=lp0 -device isa-parallel,chardev=lp0,iobase=0x378,irq=7 \
    "$@" < /dev/null > "$work/$scenario.serial" 2>&1 || true
  grep -q "EMULOAD-END" "$work/$scenario.serial" || {
    echo "FAIL: the $scenario boot did not finish"
    tail -n 30 "$work/$scenario.serial"
    exit 1
  }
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

trace_to() { echo -trace parallel_ioport_write -D "$work/$1.log"; }

boot ppdev $(trace_to ppdev)
check_output ppdev ppdev
"$checker" "$work/ppdev.log" "$work/ppdev.vcd" "$work/image.bin" || fail "ppdev: port writes"

boot io $(trace_to io)
check_output io io
# No driver holds the port in this boot: only the firmware's probe at power-up
# (SeaBIOS writes 0xCC to the control and 0xAA to the data register) comes first.
"$checker" "$work/io.log" "$work/io.vcd" "$work/image.bin" --max-writes-before=2 || fail "io: port writes"

boot sound $(trace_to sound) -audiodev "wav,id=snd0,path=$work/sound.wav" -machine pcspk-audiodev=snd0
check_output sound sound
"$checker" "$work/sound.log" "$work/sound.vcd" - || fail "sound: port writes"
grep -q "EMULOAD-NOTE by-path" "$work/sound.serial" && fail "sound: the VM has by-path links, so finding the speaker by name is not tested"
"$here/analyze_wav.py" "$work/sound.wav" --expect 800:100,400:150 || fail "sound: tones"

boot linetest $(trace_to linetest)
check_output linetest linetest
"$checker" "$work/linetest.log" "$work/linetest.vcd" - || fail "linetest: port writes"

# Speed, as figures: no trace in this boot, so QEMU logs nothing per write.
boot bench
python3 - "$here" "$work/bench.serial" <<'PY'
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
print("speed on the emulated PC (TCG), best of 5:")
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
