#!/bin/bash
# ELF files as real linkers make them, linked fresh: programmed by their
# segments' physical addresses, and checked against what objcopy makes of
# them; the -info checksums of one ROM in every format against Python's
# zlib.crc32 and sum.
# usage: elf_image_test.sh EMULOAD ELF_SOURCES
set -euo pipefail
emuload=$1
sources=$2
skip() {
  echo "ELF image test skipped: $* (install with: apt-get install binutils python3)"
  if [ "${CI:-}" = "true" ]; then exit 1; fi
  exit 77
}
for tool in as ld objcopy python3; do
  command -v "$tool" > /dev/null || skip "$tool is not installed"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
# The 8 KB that a file programs from `base`, padded with zeros: crc32 and sum16 as -info prints them.
checksums() {
  python3 - "$1" << 'PY'
import sys, zlib
data = open(sys.argv[1], "rb").read()[:8192]
data += bytes(8192 - len(data))
print("crc32: %08X" % zlib.crc32(data))
print("sum16: %04X" % (sum(data) & 0xFFFF))
PY
}
program() {  # program FILE: the board memory after a run, in $work/board.bin
  rm -f "$work/board.bin"
  EMULOAD_PORT=sim:$work/board.bin "$emuload" "$1" -nosound > "$work/out" 2> "$work/err"
}

as --32 -o "$work/rom.o" "$sources/rom.s"

# A ROM at 0 (an 8051's), linked with -Ttext as a plain build does.
ld -m elf_i386 -n -Ttext=0 --section-start=.vectors=0x1FFA -o "$work/low.elf" "$work/rom.o"
objcopy -O binary --gap-fill 0 "$work/low.elf" "$work/low.bin"
program "$work/low.elf" || fail "emuload low.elf exited with $?: $(cat "$work/out" "$work/err")"
grep -a -q "read [0-9]* bytes (ELF, 0x0000-0x1FFF)" "$work/out" || fail "no ELF read line: $(cat "$work/out")"
python3 -c 'import sys; d=open(sys.argv[1],"rb").read(); open(sys.argv[2],"wb").write(d+bytes(8192-len(d)))' \
  "$work/low.bin" "$work/low.8k"
cmp "$work/board.bin" "$work/low.8k" || fail "the board differs from objcopy's image of low.elf"
echo "low.elf: $(grep -a -o 'read [0-9]* bytes ([^)]*)' "$work/out"); board memory equals objcopy's image"

# The ROM at 0xE000 with its data kept in ROM and run in RAM (rom.ld): refused at base 0 with the base that loads it.
ld -m elf_i386 -T "$sources/rom.ld" -o "$work/rom.elf" "$work/rom.o"
if program "$work/rom.elf"; then fail "rom.elf at base 0 was programmed"; fi
expected="emuload: $work/rom.elf: the loadable segment at 0xE000-0xE00C, outside 0x0000-0x1FFF; -base=0xE000 loads it"
[ "$(cat "$work/err")" = "$expected" ] || fail "rom.elf refusal: $(cat "$work/err")"
echo "rom.elf at base 0: $(cat "$work/err")"

# ld -Ttext alone loads the ELF headers below the text: named as such.
ld -m elf_i386 -Ttext=0xE000 -o "$work/headers.elf" "$work/rom.o"
if program "$work/headers.elf"; then fail "headers.elf was programmed"; fi
grep -q "it holds the file's own ELF headers" "$work/err" || fail "headers.elf refusal: $(cat "$work/err")"

# One ROM in every format, from base 0xE000: the same checksums as Python's.
objcopy -O binary --gap-fill 0 "$work/rom.elf" "$work/rom.bin"
objcopy -O ihex "$work/rom.elf" "$work/rom.hex"
objcopy -O srec "$work/rom.elf" "$work/rom.s19"
want=$(checksums "$work/rom.bin")
for file in rom.elf rom.hex rom.s19; do
  "$emuload" -info "$work/$file" -base=0xE000 > "$work/info" || fail "-info $file exited with $?"
  got=$(grep -a -E '^(crc32|sum16):' "$work/info" | tr -d '\r')
  [ "$got" = "$want" ] || fail "$file: $got, Python says $want"
  echo "$file: $(head -1 "$work/info" | tr -d '\r'), $(echo $got)"
  # The start address: readelf's entry for the ELF file, srec_info's for the records objcopy made of it.
  case $file in
    rom.elf) given=$(readelf -h "$work/$file" | awk '/Entry point address/ { print $4 }') ;;
    rom.hex) given=0x$(srec_info "$work/$file" -intel | awk '/Execution Start Address/ { print $4 }') ;;
    rom.s19) given=0x$(srec_info "$work/$file" | awk '/Execution Start Address/ { print $4 }') ;;
  esac
  [ "$given" != "0x" ] || fail "$file: no start address to compare"
  start=$(printf '0x%04X' "$given")
  got_start=$(grep -a '^start:' "$work/info" | tr -d '\r')
  [ "$got_start" = "start: $start (board address $(printf '0x%04X' $((given - 0xE000))), inside the window 0xE000-0xFFFF)" ] ||
    fail "$file: '$got_start', the file gives $start"
  echo "$file: $got_start"
done
"$emuload" -info "$work/rom.bin" -base=0 > "$work/info" || fail "-info rom.bin exited with $?"
[ "$(grep -a -E '^(crc32|sum16):' "$work/info" | tr -d '\r')" = "$want" ] || fail "rom.bin checksums"

# Big-endian and 64-bit files from LLVM's linker, where it is installed.
if command -v clang > /dev/null && command -v ld.lld > /dev/null; then
  for target in mips-unknown-elf powerpc64-unknown-elf; do
    clang --target=$target -c -o "$work/$target.o" "$sources/rom.s"
    ld.lld -T "$sources/rom.ld" -e _start -o "$work/$target.elf" "$work/$target.o"
    llvm-objcopy -O binary "$work/$target.elf" "$work/$target.bin"
    "$emuload" -info "$work/$target.elf" -base=0xE000 > "$work/info" || fail "-info $target.elf exited with $?"
    got=$(grep -a -E '^(crc32|sum16):' "$work/info" | tr -d '\r')
    want=$(checksums "$work/$target.bin")
    [ "$got" = "$want" ] || fail "$target.elf: $got, Python says $want"
    echo "$target.elf: $(echo $got)"
  done
fi
