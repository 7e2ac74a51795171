#!/usr/bin/env bash
# check-icon-pixels.sh WINE-RUN PROGRAM.EXE EXPECTED
# The program's icons drawn under Wine at 16, 32 and 48 px (icon_pixels.exe,
# run in the folder that holds both) give exactly the expected pixels.
# UPDATE=1 writes them as expected instead, after an intended change of a picture.
set -euo pipefail
wine_run=$1 program=$2 expected=$3
actual=$(mktemp) drawn=$(mktemp) errors=$(mktemp)
trap 'rm -f "$actual" "$drawn" "$errors"' EXIT
# Into files, never the test's pipes: a Wine helper that the first drawing
# starts (the desktop) inherits them and would hold a pipe open for ever.
if ! "$wine_run" icon_pixels.exe "$program" >"$drawn" 2>"$errors" </dev/null; then
    cat "$errors" >&2
    echo "$program: icon_pixels.exe failed" >&2
    exit 1
fi
tr -d '\r' <"$drawn" >"$actual"
[ -s "$actual" ] || { echo "$program: no drawing" >&2; exit 1; }
if [ "${UPDATE:-}" = 1 ]; then
    cat "$actual" >"$expected"
    echo "$program: pixels written to $expected"
    exit 0
fi
if ! diff -u "$expected" "$actual" >&2; then
    echo "$program: the icons draw other pixels than $expected" >&2
    exit 1
fi
echo "$program: $(grep -c ' px$' "$expected") drawings, the same pixels"
