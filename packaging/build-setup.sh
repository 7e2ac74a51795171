#!/usr/bin/env bash
# build-setup.sh PROGRAMS PAYLOAD VERSION OUTFILE
# Builds the setup with makensis from the folder holding starter.exe and
# remover.exe and the folder of the product's own files (copied whole into the
# install folder). QUORVANE_CLASS_PATH and QUORVANE_MAIN_CLASS, when set, give
# the shortcut's class path entries ($INSTDIR for the install folder) and main class.
set -euo pipefail
programs=$(cd "$1" && pwd) payload=$(cd "$2" && pwd) version=$3 outfile=$4
here=$(cd "$(dirname "$0")" && pwd)
for program in starter.exe remover.exe; do
    [ -f "$programs/$program" ] || { echo "build-setup: no $program in $programs" >&2; exit 1; }
done
defines=(-DPROGRAMS="$programs" -DPAYLOAD="$payload" -DVERSION="$version" -DOUTFILE="$(realpath -m "$outfile")")
[ -n "${QUORVANE_CLASS_PATH:-}" ] && defines+=(-DCLASS_PATH="$QUORVANE_CLASS_PATH")
[ -n "${QUORVANE_MAIN_CLASS:-}" ] && defines+=(-DMAIN_CLASS="$QUORVANE_MAIN_CLASS")
mkdir -p "$(dirname "$outfile")"
# -V2: warnings and errors only; -WX: a warning is an error.
makensis -V2 -WX -NOCD "${defines[@]}" "$here/quorvane.nsi"
