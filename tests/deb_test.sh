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
for tool in dpkg-buildpackage dh lintian appstreamcli desktop-file-validate git; do
  command -v "$tool" > /dev/null ||
    skip "$tool is not installed (apt-get install dpkg-dev debhelper lintian appstream desktop-file-utils git)"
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
cp -a "$work/emuload" "$work/nocheck"
# Tracked in a repository of its own, to see what the build leaves that git would show.
git -C "$work/emuload" init -q && git -C "$work/emuload" add -A
(cd "$work/emuload" && DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -us -uc > "$work/build.log" 2>&1) ||
  { tail -n 40 "$work/build.log"; exit 1; }
grep -q "tests passed" "$work/build.log" || { echo "the package build ran no tests"; exit 1; }
left=$(git -C "$work/emuload" ls-files --others --exclude-standard)
[ -z "$left" ] || { echo "the package build leaves files that git status shows: $left"; exit 1; }

# As distributions build without the checks: no test, no developers' tool
# and no GoogleTest, and the same packages.
mkdir "$work/nocheck-out"
mv "$work/nocheck" "$work/nocheck-out/emuload"
(cd "$work/nocheck-out/emuload" &&
  DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" DEB_BUILD_PROFILES=nocheck dpkg-buildpackage -us -uc -b \
    > "$work/nocheck.log" 2>&1) || { tail -n 40 "$work/nocheck.log"; exit 1; }
tree=$(ls -d "$work"/nocheck-out/emuload/obj-*)
built=$(cd "$tree" && find tests tools -name '*.o' 2> /dev/null || true)
[ -z "$built" ] || { echo "a build without the checks compiled tests or tools: $built"; exit 1; }
grep -q -i gtest "$tree/CMakeCache.txt" && { echo "a build without the checks looked for GoogleTest"; exit 1; }
for deb in "$work"/nocheck-out/*.deb; do
  cmp "$deb" "$work/$(basename "$deb")" || { echo "$(basename "$deb") differs when built without the checks"; exit 1; }
done
echo "built without the checks: no test and no tool compiled, the same packages"
deb=$(ls "$work"/emuload_*_*.deb)
gui_deb=$(ls "$work"/emuload-gui_*_*.deb)
echo "built $(basename "$deb") and $(basename "$gui_deb")"
[ "$(dpkg-deb -f "$deb" Package)" = emuload ] || { echo "the package is not named emuload"; exit 1; }
# The listing is taken whole first: a grep -q that stops at the first match
# would end dpkg-deb with SIGPIPE, which pipefail reports as a failure.
listing=$(dpkg-deb -c "$deb")
grep -q 'usr/share/man/man1/emuload.1.gz' <<< "$listing" || { echo "the manual page is not compressed"; exit 1; }
grep -c 'usr/share/bash-completion/completions/emuload$' <<< "$listing" > /dev/null ||
  { echo "no bash completion in the package"; exit 1; }
grep -c -E 'usr/share/doc/emuload/README.Debian(.gz)?$' <<< "$listing" > /dev/null || { echo "no README.Debian"; exit 1; }
grep -E 'developing|fuzzing' <<< "$listing" && { echo "the developers' notes are in the user package"; exit 1; }

# lintian on the source and the binary package: no error and no warning.
findings=$(lintian --pedantic -I -E --fail-on none "$work"/emuload_*.changes 2>&1 | grep -E '^(E|W):' || true)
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
desktop=/usr/share/applications/org.emuload.emuload_gui.desktop
[ -f "$desktop" ] || { echo "no desktop file after install"; exit 1; }
desktop-file-validate "$desktop" || { echo "desktop-file-validate refuses $desktop"; exit 1; }
for size in 48x48 64x64 128x128 256x256 scalable; do
  ls /usr/share/icons/hicolor/$size/apps/emuload-gui.* > /dev/null || { echo "no $size icon after install"; exit 1; }
done
# What software centres read, with the USB adapters each program drives
# (without --no-net, appstreamcli would check the URLs over the network).
metainfo=(/usr/share/metainfo/org.emuload.emuload.metainfo.xml /usr/share/metainfo/org.emuload.emuload_gui.metainfo.xml)
appstreamcli validate --pedantic --no-net "${metainfo[@]}" || { echo "appstreamcli refuses the metainfo"; exit 1; }
for f in "${metainfo[@]}"; do
  grep -q 'usb:v0403p6014d\*' "$f" && grep -q 'usb:v0403p6010d\*' "$f" || { echo "$f names not both adapters"; exit 1; }
done
(cd "$work" && XDG_CONFIG_HOME=$work XDG_RUNTIME_DIR=$work QT_QPA_PLATFORM=offscreen \
  timeout 60 /usr/bin/emuload-gui --screenshot "$work/window.png" /usr/share/doc/emuload/examples/counting.bin)
[ -s "$work/window.png" ] || { echo "the installed window drew nothing"; exit 1; }
grep -q -i qt <<< "$(dpkg-deb -f "$deb" Depends)" && { echo "the command line package depends on Qt"; exit 1; }

files=$(dpkg -L emuload emuload-gui | grep -v '/$')
apt-get remove -y --purge emuload emuload-gui > "$work/remove.log" 2>&1 || { cat "$work/remove.log"; exit 1; }
for f in $files; do
  if [ -f "$f" ]; then echo "left behind after removal: $f"; exit 1; fi
done
echo "packages: built with dpkg-buildpackage, lintian-clean, install with apt-get, run (the window too), remove cleanly"
