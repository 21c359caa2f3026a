#!/bin/bash
# Builds the Debian package the Debian way (dpkg-buildpackage with debhelper,
# the build's own tests included) from a copy of the source in a folder that
# only its owner may enter, as a clone in root's home is; checks it with
# lintian (no error, no warning), installs it with apt-get, uses it, and
# removes it again, checking that nothing is left.
set -euo pipefail
source_dir=$1
skip() {
  echo "debian package test skipped: $*"
  if [ "${CI:-}" = "true" ]; then exit 1; fi
  exit 77
}
[ "$(id -u)" -eq 0 ] && command -v apt-get > /dev/null || skip "installing a package needs root and apt-get"
for tool in dpkg-buildpackage dh lintian; do
  command -v "$tool" > /dev/null || skip "$tool is not installed (apt-get install dpkg-dev debhelper lintian)"
done
if dpkg -s emuload > /dev/null 2>&1; then
  echo "an emuload package is already installed here: skipped, to leave it alone"
  exit 77
fi
work=$(mktemp -d)
chmod 700 "$work"
trap 'rm -rf "$work"; dpkg -s emuload > /dev/null 2>&1 && apt-get remove -y --purge emuload emuload-gui > /dev/null 2>&1 || true' EXIT
mkdir "$work/emuload"
# The source without build trees or version control, as a source package holds it.
tar -C "$source_dir" --exclude='./build*' --exclude=./.git --exclude=./obj-* -cf - . | tar -xf - -C "$work/emuload"
(cd "$work/emuload" && DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -us -uc > "$work/build.log" 2>&1) ||
  { tail -n 40 "$work/build.log"; exit 1; }
grep -q "tests passed" "$work/build.log" || { echo "the package build ran no tests"; exit 1; }
deb=$(ls "$work"/emuload_*_*.deb)
gui_deb=$(ls "$work"/emuload-gui_*_*.deb)
echo "built $(basename "$deb") and $(basename "$gui_deb")"
[ "$(dpkg-deb -f "$deb" Package)" = emuload ] || { echo "the package is not named emuload"; exit 1; }
dpkg-deb -c "$deb" | grep -q 'usr/share/man/man1/emuload.1.gz' || { echo "the manual page is not compressed"; exit 1; }
# (grep reads the whole listing: one that stops at the first match ends dpkg-deb with SIGPIPE.)
grep -c 'usr/share/bash-completion/completions/emuload$' <<< "$(dpkg-deb -c "$deb")" > /dev/null ||
  { echo "no bash completion in the package"; exit 1; }

# lintian on the source and the binary package: no error and no warning.
findings=$(lintian --fail-on none "$work"/emuload_*.changes 2>&1 | grep -E '^(E|W):' || true)
[ -z "$findings" ] || { echo "lintian: $findings"; exit 1; }
echo "lintian: no errors, no warnings"

DEBIAN_FRONTEND=noninteractive apt-get install -y "$deb" > "$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
[ -x /usr/bin/emuload ] || { echo "/usr/bin/emuload missing after install"; exit 1; }
[ -f /usr/share/man/man1/emuload.1.gz ] || { echo "manual page missing after install"; exit 1; }
out=$(cd "$work" && EMULOAD_PORT=sim:board.bin /usr/bin/emuload /usr/share/doc/emuload/examples/counting.bin -nosound)
grep -q "All done" <<< "$out" || { echo "installed binary failed: $out"; exit 1; }
cmp /usr/share/doc/emuload/examples/counting.bin "$work/board.bin"

# The window, from its own package, on Qt's offscreen platform.
DEBIAN_FRONTEND=noninteractive apt-get install -y "$gui_deb" > "$work/install-gui.log" 2>&1 ||
  { cat "$work/install-gui.log"; exit 1; }
[ -f /usr/share/applications/emuload-gui.desktop ] || { echo "no desktop file after install"; exit 1; }
if command -v desktop-file-validate > /dev/null; then desktop-file-validate /usr/share/applications/emuload-gui.desktop; fi
(cd "$work" && XDG_CONFIG_HOME=$work XDG_RUNTIME_DIR=$work QT_QPA_PLATFORM=offscreen \
  timeout 60 /usr/bin/emuload-gui --screenshot "$work/window.png" /usr/share/doc/emuload/examples/counting.bin)
[ -s "$work/window.png" ] || { echo "the installed window drew nothing"; exit 1; }
dpkg-deb -f "$deb" Depends | grep -q -i qt && { echo "the command line package depends on Qt"; exit 1; }

files=$(dpkg -L emuload emuload-gui | grep -v '/$')
apt-get remove -y --purge emuload emuload-gui > "$work/remove.log" 2>&1 || { cat "$work/remove.log"; exit 1; }
for f in $files; do
  if [ -f "$f" ]; then echo "left behind after removal: $f"; exit 1; fi
done
echo "packages: built with dpkg-buildpackage, lintian-clean, install with apt-get, run (the window too), remove cleanly"
