#!/usr/bin/env bash
# size-without-string-tables.sh EXE: prints the bytes EXE would be without its
# string tables, then its bytes with them. The tables grow with every
# language and are left out of the size caps: this is the file as it would
# be without them, its resource section that much shorter and still in whole
# file blocks. A table takes its data (aligned to 8 bytes) and its two
# directory entries (24 bytes); the string type's own directories take 48
# bytes once.
set -euo pipefail
exe=$1
tables=$(wrestool -l --type=6 "$exe" 2>/dev/null | sed -E -n 's/.*--name=([0-9]+) --language=([0-9]+) .*size=([0-9]+)\].*/\1 \2 \3/p')
bytes=$(stat -c %s "$exe")
[ -n "$tables" ] || { echo "$bytes $bytes"; exit 0; }
table_bytes=$(awk '{sum += int(($3 + 7) / 8) * 8 + 24} END {print sum + 48}' <<<"$tables")
block=$((16#$(i686-w64-mingw32-objdump -p "$exe" | sed -n 's/^FileAlignment[[:space:]]*//p')))
resources=$((16#$(i686-w64-mingw32-objdump -h "$exe" | awk '$2 == ".rsrc" {print $3}')))
blocks() { echo $(( ($1 + block - 1) / block * block )); }
echo "$(( bytes - $(blocks "$resources") + $(blocks $((resources - table_bytes))) )) $bytes"
