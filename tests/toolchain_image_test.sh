#!/bin/bash
# An image as a real toolchain writes it: SDCC compiles a small C program for
# the 8051 family into Intel HEX, srec_cat turns the same file into a raw
# image (unused bytes 0x00) and into S-records; emuload programs the simulated
# board from the .ihx and from the S-records, and the board memory must equal
# the raw image both times.
# usage: toolchain_image_test.sh EMULOAD
set -euo pipefail
emuload=$1
skip() {
  echo "toolchain image test skipped: $* (install with: apt-get install sdcc srecord)"
  if [ "${CI:-}" = "true" ]; then exit 1; fi
  exit 77
}
command -v sdcc > /dev/null || skip "sdcc is not installed"
command -v srec_cat > /dev/null || skip "srec_cat is not installed"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/counter.c" << 'C'
#include <8051.h>

/* Counts on port 1, with a table so that the image has data past its code. */
static const unsigned char steps[] = {1, 2, 4, 8, 16, 32, 64, 128};

void main(void) {
  unsigned char i = 0;
  for (;;) {
    P1 = steps[i & 7];
    ++i;
  }
}
C
(cd "$work" && sdcc -mmcs51 --code-size 8192 counter.c > sdcc.log 2>&1) || { cat "$work/sdcc.log"; exit 1; }
srec_cat "$work/counter.ihx" -intel -fill 0x00 0x0000 0x2000 -o "$work/expected.bin" -binary
srec_cat "$work/counter.ihx" -intel -o "$work/counter.s19" -motorola
for image in counter.ihx counter.s19; do
  rm -f "$work/board.bin"
  EMULOAD_PORT=sim:$work/board.bin "$emuload" "$work/$image" -nosound > "$work/out" 2> "$work/err" ||
    { echo "FAIL: emuload $image exited with $?"; cat "$work/out" "$work/err"; exit 1; }
  grep -a -q "bytes (\(Intel HEX\|S-record\), 0x0000-0x" "$work/out" ||
    { echo "FAIL: no decoded read line for $image"; cat "$work/out"; exit 1; }
  cmp "$work/board.bin" "$work/expected.bin" || { echo "FAIL: board memory differs from srec_cat's image ($image)"; exit 1; }
  echo "$image: $(grep -a -o 'read [0-9]* bytes ([^)]*)' "$work/out"); board memory equals srec_cat's raw image"
done
# What SDCC writes beside the image, given by mistake: refused as text by
# what it looks like, before anything is stored; -format=raw programs it.
for mistake in "counter.c:C source" "counter.rel:an SDCC object file (.rel)" "counter.map:a linker's map" \
  "counter.asm:assembler source"; do
  file=${mistake%%:*}
  looks=${mistake#*:}
  rm -f "$work/board.bin"
  if EMULOAD_PORT=sim:$work/board.bin "$emuload" "$work/$file" -nosound > "$work/out" 2> "$work/err"; then
    echo "FAIL: $file was programmed"
    exit 1
  fi
  grep -q "^emuload: $work/$file: a text file, not an image: it looks like $looks; " "$work/err" ||
    { echo "FAIL: $file refusal: $(cat "$work/err")"; exit 1; }
  [ ! -e "$work/board.bin" ] || { echo "FAIL: the refused $file made a board memory file"; exit 1; }
  EMULOAD_PORT=sim:$work/board.bin "$emuload" "$work/$file" -nosound -format=raw > "$work/out" 2>&1 ||
    { echo "FAIL: $file with -format=raw exited with $?"; cat "$work/out"; exit 1; }
  echo "$file: $(cat "$work/err")"
done
