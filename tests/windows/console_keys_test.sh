#!/bin/bash
# Runs the console keys' test of unit_tests.exe under a pseudo-terminal, in
# which Wine gives the program a console. The terminal's input is held open
# and silent for as long as the test runs: a terminal whose input ends
# would send the console a NUL (Ctrl-@) as a key.
# Usage: console_keys_test.sh EMULATOR... UNIT_TESTS_EXE
set -u
command -v script > /dev/null || { echo "script (util-linux) is not installed"; exit 77; }
command=$(printf '%q ' "$@")
exec 3< <(exec sleep 300 2> /dev/null)
silent=$!
EMULOAD_CONSOLE_EXPECTED=1 script -qec "$command --gtest_filter=WindowsConsoleKeys.*" /dev/null <&3 | tr -d '\r' |
  sed 's/\x1b\[[0-9;?]*[A-Za-z]//g'
status=${PIPESTATUS[0]}
kill "$silent" 2> /dev/null
exit "$status"
