#!/bin/bash
# A pass's trace decodes with sigrok's parallel decoder, clocked on the data
# strobe (nAUTOFD rises when the data latch takes the lines): the decoded
# bytes are the image's, from address 8191 down to 0.
set -euo pipefail
emuload=$1
if ! command -v sigrok-cli >/dev/null; then
  echo "sigrok-cli is not installed: skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A raw image: random bytes after an 8051 jump (a random ':' first would make a record file).
{ printf '\002'; head -c 699 /dev/urandom; } > "$work/image.bin"
EMULOAD_PORT=sim EMULOAD_TRACE="$work/pass.vcd" "$emuload" "$work/image.bin" -nosound > /dev/null

channels=clk=nAUTOFD
for bit in 0 1 2 3 4 5 6 7; do channels+=":d$bit=D$bit"; done
# sigrok-cli 0.7.2 with Debian's Python 3.11 may abort in the interpreter's
# finalisation after all of its output is written; the decoded bytes are
# what is checked.
set +e
sigrok-cli -I vcd -i "$work/pass.vcd" -P "parallel:$channels" -A parallel=items > "$work/decoded.txt" 2> "$work/sigrok.err"
rc=$?
set -e
if [ "$rc" -ne 0 ] && ! grep -q "Fatal Python error" "$work/sigrok.err"; then
  cat "$work/sigrok.err"
  exit 1
fi
sed -n 's/^parallel-1: //p' "$work/decoded.txt" | head -n 8192 > "$work/got.txt"
# Expected: memory from 8191 down to 0 (zeros past the file's end), one byte a line.
python3 - "$work/image.bin" > "$work/want.txt" <<'PY'
import sys
image = open(sys.argv[1], "rb").read()
memory = image + bytes(8192 - len(image))
for address in range(8191, -1, -1):
    print("%02x" % memory[address])
PY
if ! cmp -s "$work/got.txt" "$work/want.txt"; then
  echo "decoded bytes differ from the image:"
  diff "$work/want.txt" "$work/got.txt" | head
  exit 1
fi
echo "sigrok parallel decoder: 8192 data-latch bytes match the image"
