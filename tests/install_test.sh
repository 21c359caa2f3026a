#!/bin/bash
# Installs the build into a temporary prefix and uses what was installed:
# the binary on an example image, and the manual page.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" > /dev/null
bin=$work/prefix/bin/emuload
doc=$work/prefix/share/doc/emuload
page=$work/prefix/share/man/man1/emuload.1
completion=$work/prefix/share/bash-completion/completions/emuload
for f in "$bin" "$page" "$completion" "$doc/README.md" "$doc/LICENSE" "$doc/examples/counting.bin"; do
  [ -f "$f" ] || { echo "not installed: $f"; exit 1; }
done
[ -x "$doc/examples/make-examples" ] || { echo "make-examples lost its execute bit"; exit 1; }
# Every relative link of the installed README (its pictures) names a file
# that was installed beside it; the developers' notes stay in the source.
for target in $(grep -o '](\([^)#: ]*\)' "$doc/README.md" | sed 's/^](//'); do
  case $target in
    docs/developing.md | docs/fuzzing.md)
      [ ! -e "$doc/$target" ] || { echo "the developers' notes $target are installed"; exit 1; }
      ;;
    *) [ -e "$doc/$target" ] || { echo "README.md links to $target, which is not installed"; exit 1; } ;;
  esac
done

# What desktops and software centres read: the metainfo of each program, and
# the window's desktop file and icons.
share=$work/prefix/share
metainfo=("$share/metainfo/org.emuload.emuload.metainfo.xml")
if [ -x "$work/prefix/bin/emuload-gui" ]; then
  metainfo+=("$share/metainfo/org.emuload.emuload_gui.metainfo.xml")
  desktop=$share/applications/org.emuload.emuload_gui.desktop
  for f in "$desktop" "$share/icons/hicolor/scalable/apps/emuload-gui.svg" \
    "$share"/icons/hicolor/{48x48,64x64,128x128,256x256}/apps/emuload-gui.png; do
    [ -f "$f" ] || { echo "not installed: $f"; exit 1; }
  done
  if command -v desktop-file-validate > /dev/null; then
    desktop-file-validate "$desktop" || { echo "desktop-file-validate refuses $desktop"; exit 1; }
  fi
fi
for f in "${metainfo[@]}"; do
  [ -f "$f" ] || { echo "not installed: $f"; exit 1; }
done
if command -v appstreamcli > /dev/null; then
  appstreamcli validate --pedantic --no-net "${metainfo[@]}" || { echo "appstreamcli refuses the metainfo"; exit 1; }
fi

out=$(EMULOAD_PORT="sim:$work/board.bin" "$bin" "$doc/examples/counting.bin" -nosound)
grep -q "read 8192 bytes" <<< "$out" || { echo "unexpected output: $out"; exit 1; }
grep -q "All done" <<< "$out" || { echo "unexpected output: $out"; exit 1; }
cmp "$doc/examples/counting.bin" "$work/board.bin"

if command -v man > /dev/null; then
  warnings=$(man --warnings -l "$page" 2>&1 > /dev/null)
  [ -z "$warnings" ] || { echo "man warns: $warnings"; exit 1; }
  rendered=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
  grep -q "EXIT STATUS" <<< "$rendered" || { echo "man page does not render"; exit 1; }
fi
if command -v lexgrog > /dev/null; then
  grep -q "emuload - " <<< "$(lexgrog "$page")" || { echo "lexgrog finds no NAME line"; exit 1; }
fi
bash -c "source '$completion' && complete -p emuload" > /dev/null || { echo "the installed completion does not load"; exit 1; }
echo "install: binary, manual page, completion, docs and examples installed and working"
