#!/usr/bin/env bash
# ./build try: the two programs at work, for someone who has never seen them.
# In a throwaway prefix (out/try) on a virtual display: a demo install folder
# and its Uninstall entry, the starter starting "cmd /c set classpath", then
# the uninstall through Wine's Add/Remove Programs, its boxes answered and
# photographed to out/try/*.png.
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

install="$QUORVANE_DRIVE_T/Program Files/Quorvane"
mkdir -p "$install/lib"
cp "$root/dist/starter.exe" "$root/dist/remover.exe" "$install/"
echo "application" >"$install/lib/app.jar"
echo "library" >"$install/lib/util.jar"
# The entry as docs/uninstall-entry.reg gives it, with this demo's folder put
# in; regedit reads it through C:.
sed 's/C:\\\\Program Files\\\\Quorvane/T:\\\\Program Files\\\\Quorvane/g' \
    "$root/docs/uninstall-entry.reg" >"$WINEPREFIX/drive_c/entry.reg"
quiet wine regedit /S 'C:\entry.reg'
rm "$WINEPREFIX/drive_c/entry.reg"
echo "Demo install folder T:\\Program Files\\Quorvane:"
(cd "$QUORVANE_DRIVE_T" && find "Program Files" | sort | sed 's/^/    /')

echo
echo "== The starter"
quiet wine 'B:\try_driver.exe' starter | sed 's/^/    /'
echo "What the started program saw (cmd's \"set classpath\"):"
tr -d '\r' <"$QUORVANE_DRIVE_T/started-program-saw.txt" | sed 's/^/    /'

echo
echo "== Add/Remove Programs"
echo "Installed programs (wine uninstaller --list):"
list_programs
(cd "$QUORVANE_DRIVE_T" && find "Program Files" | sort) >"$try/before.txt"
echo "Running the uninstall (wine uninstaller --remove Quorvane) and answering its boxes:"
quiet wine 'B:\try_driver.exe' uninstall 'T:\pictures' | sed 's/^/    /'
for picture in "$QUORVANE_DRIVE_T"/pictures/*.bmp; do
    python3 "$root/demo/bmp-to-png.py" "$picture" "$try/$(basename "${picture%.bmp}").png"
done
(cd "$QUORVANE_DRIVE_T" && find "Program Files" | sort) >"$try/after.txt"

echo
echo "== What was removed"
comm -23 "$try/before.txt" "$try/after.txt" | sed 's/^/    /'
echo "== What stayed"
comm -12 "$try/before.txt" "$try/after.txt" | sed 's/^/    /'
echo "Installed programs now:"
list_programs
echo
echo "Pictures of the boxes: $(ls "$try"/*.png | sed "s|$root/||" | xargs)"
