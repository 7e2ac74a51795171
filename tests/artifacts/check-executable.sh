#!/usr/bin/env bash
# check-executable.sh EXE VERSION DESCRIPTION "DLL DLL ..." EXECUTION-LEVEL "WIDTHxHEIGHTxDEPTH ..." MAX-BYTES
#                     "LANGUAGE-ID ..." [MANIFEST-TEXT ...]
# What a shipped program must be: at most MAX-BYTES without its string tables
# (one a language: exactly these language ids, each one block), a PE32 GUI program for
# Windows 6.1 and later with no time stamp, ASLR, DEP, no SEH and
# terminal-server aware, whose stack goes down a page at a time, that
# imports exactly these system DLLs, carries icon group 110 (language 1033)
# that lists exactly these images, each a palette PNG of that size and
# depth, and no other icon group, a version resource with these strings, and
# a manifest asking for this execution level on Windows 7 to 11.
set -euo pipefail
exe=$1 version=$2 description=$3 dlls=$4 level=$5 images=$6 max_bytes=$7 languages=$8
shift 8
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$exe: $*" >&2; exit 1; }
product=$(cmake -P "$here/../../cmake/product-name.cmake")

headers=$(i686-w64-mingw32-objdump -p "$exe")
# The string tables grow with every language and are left out of the cap
# (size-without-string-tables.sh); each language one table, in the first block.
tables=$(wrestool -l --type=6 "$exe" | sed -E -n 's/.*--name=([0-9]+) --language=([0-9]+) .*size=([0-9]+)\].*/\1 \2 \3/p')
actual=$(awk '{print $2}' <<<"$tables" | sort -n | xargs)
expected=$(tr ' ' '\n' <<<"$languages" | sort -n | xargs)
[ "$actual" = "$expected" ] || fail "string tables in languages '$actual', expected '$expected'"
[ "$(awk '{print $1}' <<<"$tables" | sort -u | xargs)" = 1 ] || fail "string tables outside the first block"
read -r rest bytes < <("$here/size-without-string-tables.sh" "$exe")
[ "$rest" -le "$max_bytes" ] || fail "$rest bytes without its string tables ($bytes with them), more than $max_bytes"
grep -q '^Magic.*010b' <<<"$headers" || fail "not PE32"
grep -Eq '^Subsystem[[:space:]]+00000002' <<<"$headers" || fail "not a GUI program"
actual=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr 'a-z' 'A-Z' | sort | xargs)
expected=$(tr 'a-z' 'A-Z' <<<"$dlls" | tr ' ' '\n' | sort | xargs)
[ "$actual" = "$expected" ] || fail "imports '$actual', expected '$expected'"
grep -Eq '^Time/Date[[:space:]]+Thu Jan  1 00:00:00 1970' <<<"$headers" || fail "has a time stamp"
grep -Eq '^MajorSubsystemVersion[[:space:]]+6$' <<<"$headers" || fail "subsystem version is not 6.x"
grep -Eq '^MinorSubsystemVersion[[:space:]]+1$' <<<"$headers" || fail "subsystem version is not 6.1"
for flag in DYNAMIC_BASE NX_COMPAT NO_SEH TERMINAL_SERVICE_AWARE; do
    grep -Eq "^[[:space:]]+$flag\$" <<<"$headers" || fail "lacks $flag"
done

i686-w64-mingw32-objdump -d "$exe" >"$work/code.txt" || fail "cannot be disassembled"
python3 "$here/stack-probes.py" <"$work/code.txt" || fail "moves its stack past the guard page"

wrestool -x --raw --type=16 "$exe" >"$work/version.bin" || fail "no version resource"
[ -s "$work/version.bin" ] || fail "no version resource"
wrestool -l --type=16 "$exe" | grep -q -- '--language=1033' || fail "version resource is not language 1033"
strings=$(python3 "$here/version-strings.py" "$work/version.bin") || fail "unreadable version resource"
name=$(basename "$exe")
IFS=. read -r major minor patch <<<"$version"
for line in "FILEVERSION=$major.$minor.$patch.0" "FileDescription=$description" "FileVersion=$version" \
            "ProductVersion=$version" "ProductName=$product" "InternalName=$name" "OriginalFilename=$name"; do
    grep -qxF "$line" <<<"$strings" || fail "version resource lacks $line (has: $(xargs <<<"$strings"))"
done
[ "$(wrestool -l --type=14 "$exe" | wc -l)" -eq 1 ] || fail "more than one icon group"

wrestool -x --type=14 --name=110 --language=1033 "$exe" >"$work/icon.ico" || fail "no icon group 110/1033"
[ -s "$work/icon.ico" ] || fail "no icon group 110/1033"
actual=$(icotool -l "$work/icon.ico" | sed -E 's/.*--width=([0-9]+) --height=([0-9]+) --bit-depth=([0-9]+).*/\1x\2x\3/' | sort | xargs)
expected=$(tr ' ' '\n' <<<"$images" | sort | xargs)
[ "$actual" = "$expected" ] || fail "icon images '$actual', expected '$expected'"
# The group's own entries, by which Windows picks an image: each names the
# size and depth of the PNG it stands for.
wrestool -x --raw --type=14 --name=110 --language=1033 "$exe" >"$work/group.bin"
listed=$(python3 "$here/icon-group.py" "$work/group.bin")
[ "$(cut -d' ' -f1 <<<"$listed" | sort | xargs)" = "$expected" ] \
    || fail "icon group lists '$(cut -d' ' -f1 <<<"$listed" | xargs)', expected '$expected'"
while read -r image name; do
    wrestool -x --raw --type=3 --name="$name" "$exe" >"$work/image.png"
    shape=$(python3 "$here/icon-group.py" --png "$work/image.png") || fail "icon image $image is no palette PNG"
    [ "$shape" = "$image" ] || fail "icon image listed as $image is a PNG of $shape"
done <<<"$listed"

wrestool -x --raw --type=24 "$exe" >"$work/manifest.xml" || fail "no manifest"
grep -q "requestedExecutionLevel level=\"$level\"" "$work/manifest.xml" || fail "manifest does not ask for $level"
for os in 35138b9a-5d96-4fbd-8e2d-a2440225f93a 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 \
          1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
    grep -q "supportedOS Id=\"{$os}\"" "$work/manifest.xml" || fail "manifest lacks supportedOS $os"
done
for text in "$@"; do
    grep -qF "$text" "$work/manifest.xml" || fail "manifest lacks $text"
done
echo "$exe: ok: $bytes bytes, $rest without its string tables; each table (language: bytes):" \
    $(awk '{printf "%s:%d ", $2, int(($3 + 7) / 8) * 8 + 24}' <<<"$tables")
