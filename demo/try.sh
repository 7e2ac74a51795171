#!/usr/bin/env bash
# ./build try: the product's whole life, for someone who has never seen it.
# In a throwaway prefix (out/try) on a virtual display: the real setup run
# silently, the program started from its Start-menu shortcut (a stand-in
# javaw.exe says what it was given), then the uninstall through Wine's
# Add/Remove Programs, its boxes answered and photographed to out/try/*.png,
# and what was removed and what stayed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
try=$root/out/try

export WINEPREFIX=$try/wineprefix HOME=$try/home
export QUORVANE_DRIVE_B=$root/out/windows/bin QUORVANE_DRIVE_T=$try/drive
export QUORVANE_SETTINGS="$root/cmake/wine-settings.reg $root/demo/virtual-desktop.reg"
export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree=;mshtml=;winemenubuilder.exe=d'
prefix_tool=$root/cmake/wine-prefix

[ -d "$WINEPREFIX" ] && "$prefix_tool" stop
rm -rf "$try"
mkdir -p "$QUORVANE_DRIVE_T/pictures"

display=57
while [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
xvfb=$!
trap '"$prefix_tool" stop; kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=":$display"

echo "== Setting up a throwaway Wine prefix on a virtual display (about 20 s)"
"$prefix_tool" ensure
quiet() { "$@" </dev/null 2>/dev/null | tr -d '\r'; }
list_programs() {
    local listing
    listing=$(quiet wine uninstaller --list)
    if [ -n "$listing" ]; then sed 's/^/    /' <<<"$listing"; else echo "    (none)"; fi
}
drive_c=$WINEPREFIX/drive_c
product=$(cmake -P "$root/cmake/product-name.cmake")
install_host="Program Files (x86)/$product"
shortcut_host="ProgramData/Microsoft/Windows/Start Menu/Programs/$product.lnk"
# The product's files and its shortcut, as paths below C:.
product_files() {
    (cd "$drive_c" && { find "$install_host" 2>/dev/null; [ -e "$shortcut_host" ] && echo "$shortcut_host"; } | sort) || true
}

echo
echo "== Install: quorvane-setup.exe /S ($(stat -c %s "$root/out/windows/bin/quorvane-setup.exe") bytes)"
quiet wine 'B:\try_driver.exe' install
echo "Installed (below C:\\):"
product_files | sed 's/^/    /'
echo "Installed programs (wine uninstaller --list):"
list_programs

echo
echo "== Start from the Start-menu shortcut"
quiet wine 'B:\try_driver.exe' shortcut | sed 's/^/    /'
echo "What the started program (a stand-in javaw.exe) saw:"
tr -d '\r' <"$QUORVANE_DRIVE_T/started-program-saw.txt" | sed 's/^/    /'

echo
echo "== Add/Remove Programs"
product_files >"$try/before.txt"
echo "Running the uninstall (wine uninstaller --remove $product) and answering its boxes:"
quiet wine 'B:\try_driver.exe' uninstall 'T:\pictures' | sed 's/^/    /'
for picture in "$QUORVANE_DRIVE_T"/pictures/*.bmp; do
    python3 "$root/demo/bmp-to-png.py" "$picture" "$try/$(basename "${picture%.bmp}").png"
done
product_files >"$try/after.txt"

echo
echo "== What was removed"
comm -23 "$try/before.txt" "$try/after.txt" | sed 's/^/    /'
echo "== What stayed"
comm -12 "$try/before.txt" "$try/after.txt" | sed 's/^/    /'
echo "Installed programs now:"
list_programs
echo
echo "Pictures of the boxes: $(ls "$try"/*.png | sed "s|$root/||" | xargs)"
