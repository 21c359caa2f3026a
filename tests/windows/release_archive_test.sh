#!/bin/bash
# The release archive for Windows: scripts/windows-release makes
# emuload-VERSION-windows-x64.zip with the program, the examples, the
# README's Windows section, the licenses and the linked libraries' source
# versions; its emuload.exe programs an example onto the simulated board
# under Wine.
#   release_archive_test.sh SOURCE_DIR BUILD_DIR VERSION
set -euo pipefail
source_dir=$1 build=$2 version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$source_dir/scripts/windows-release" "$build" "$work" > /dev/null
name=emuload-$version-windows-x64
archive=$work/$name.zip
[ -f "$archive" ] || { echo "no $archive"; exit 1; }
cmake -E chdir "$work" cmake -E tar xf "$archive"
fail=0
for file in emuload.exe WINDOWS.txt LICENSE.txt examples/counting.bin examples/README.txt licenses/README.txt \
  licenses/libusb-LGPL-2.1.txt licenses/libftdi1-LGPL-2.1.txt licenses/mingw-w64-winpthreads.txt licenses/zlib.txt; do
  [ -s "$work/$name/$file" ] || { echo "missing or empty: $file"; fail=1; }
done
grep -q 'WinUSB' "$work/$name/WINDOWS.txt" || { echo "WINDOWS.txt lacks the WinUSB steps"; fail=1; }
grep -q '^## A board on another machine' "$work/$name/WINDOWS.txt" && { echo "WINDOWS.txt runs past its section"; fail=1; }
grep -q $'\r$' "$work/$name/WINDOWS.txt" || { echo "WINDOWS.txt has no CR LF line ends"; fail=1; }
for package in libusb-1.0 libftdi1; do
  grep -Eq "^  $package [0-9:.+~-]+ " "$work/$name/licenses/README.txt" || { echo "no source version of $package"; fail=1; }
done
grep -q 'Version 2.1' "$work/$name/licenses/libusb-LGPL-2.1.txt" || { echo "libusb's license is not LGPL 2.1"; fail=1; }
# The archive's own program, on the simulated board.
cd "$work/$name"
if ! wine emuload.exe 'examples\counting.bin' -port=sim:board.bin -nosound > run.txt 2>&1 < /dev/null; then
  echo "the run failed:"; cat run.txt; fail=1
fi
cmp board.bin examples/counting.bin || { echo "the board does not hold the example"; fail=1; }
exit $fail
