#!/bin/bash
# Builds the Debian package from a clean release build, installs it with
# apt-get, uses it, and removes it again, checking that nothing is left.
set -euo pipefail
source_dir=$1
if [ "$(id -u)" -ne 0 ] || ! command -v apt-get > /dev/null || ! command -v dpkg-deb > /dev/null; then
  echo "installing a package needs root and apt-get: skipped"
  exit 77
fi
if dpkg -s emuload > /dev/null 2>&1; then
  echo "an emuload package is already installed here: skipped, to leave it alone"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"; dpkg -s emuload > /dev/null 2>&1 && apt-get remove -y --purge emuload > /dev/null 2>&1 || true' EXIT
cmake -S "$source_dir" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DEMULOAD_TESTS=OFF > /dev/null
cmake --build "$work/build" -j "$(nproc)" --target emuload > /dev/null
(cd "$work/build" && cpack -G DEB > /dev/null)
deb=$(ls "$work"/build/emuload_*.deb)
echo "built $(basename "$deb")"
[ "$(dpkg-deb -f "$deb" Package)" = emuload ] || { echo "the package is not named emuload"; exit 1; }

DEBIAN_FRONTEND=noninteractive apt-get install -y "$deb" > "$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
[ -x /usr/bin/emuload ] || { echo "/usr/bin/emuload missing after install"; exit 1; }
[ -f /usr/share/man/man1/emuload.1 ] || { echo "manual page missing after install"; exit 1; }
out=$(cd "$work" && EMULOAD_PORT=sim:board.bin /usr/bin/emuload /usr/share/doc/emuload/examples/counting.bin -nosound)
grep -q "All done" <<< "$out" || { echo "installed binary failed: $out"; exit 1; }
cmp /usr/share/doc/emuload/examples/counting.bin "$work/board.bin"

files=$(dpkg -L emuload | grep -v '/$')
apt-get remove -y --purge emuload > "$work/remove.log" 2>&1 || { cat "$work/remove.log"; exit 1; }
for f in $files; do
  if [ -f "$f" ]; then echo "left behind after removal: $f"; exit 1; fi
done
echo "package: installs with apt-get, runs, removes cleanly"
