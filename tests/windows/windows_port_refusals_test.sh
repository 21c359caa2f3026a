#!/bin/bash
# emuload.exe under Wine with the ports of Linux that Windows cannot have:
# -port=io, a ppdev node and gpio end with exit code 1 before anything is
# driven, saying why and what to use; -ports names no Linux fix.
#   windows_port_refusals_test.sh EMULOAD_EXE
set -uo pipefail
exe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail=0
for port in io io:0x378 /dev/parport0 gpio gpio:gpiochip0; do
  wine "$exe" -reset -port="$port" -nosound > out.txt 2> err.txt < /dev/null
  code=$?
  if [ "$code" -ne 1 ]; then
    echo "-port=$port: exit code $code, not 1"; fail=1
  fi
  if ! grep -q "cannot use port $port: .*use a USB adapter (-port=ftdi.*-port=sim" err.txt; then
    echo "-port=$port: no reason and advice on standard error:"; cat err.txt; fail=1
  fi
  if grep -q 'reseting' out.txt; then
    echo "-port=$port: the run went on"; fail=1
  fi
done
wine "$exe" -ports > ports.txt 2>&1 < /dev/null || { echo "-ports failed"; cat ports.txt; fail=1; }
grep -q '^sim ' ports.txt || { echo "-ports lists no simulated board"; cat ports.txt; fail=1; }
if grep -Eq 'udev|plugdev|limits\.d|modprobe|sudo|/dev/' ports.txt; then
  echo "-ports shows a Linux fix:"; cat ports.txt; fail=1
fi
exit $fail
