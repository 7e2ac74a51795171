#!/usr/bin/env bash
# run-fuzzer.sh FUZZER CORPUS WORKDIR SECONDS [--keep]
# Replays the committed corpus, then fuzzes for SECONDS in a copy of it. With
# --keep, new inputs that reach new code are merged back into CORPUS.
set -euo pipefail
fuzzer=$1 corpus=$2 work=$3 seconds=$4 keep=${5:-}
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
"$fuzzer" -runs=0 "$corpus" 2>"$work/replay.log" || { cat "$work/replay.log" >&2; exit 1; }
cp "$corpus"/* "$work/corpus/" 2>/dev/null || true
if ! "$fuzzer" -max_total_time="$seconds" -timeout=10 -artifact_prefix="$work/artifacts/" \
        "$work/corpus" 2>"$work/fuzz.log"; then
    tail -40 "$work/fuzz.log" >&2
    echo "$(basename "$fuzzer"): failing input kept in $work/artifacts" >&2
    exit 1
fi
grep -E '^#[0-9]+.*(DONE|pulse)' "$work/fuzz.log" | tail -1
if [ "$keep" = "--keep" ]; then
    "$fuzzer" -merge=1 "$corpus" "$work/corpus" 2>"$work/merge.log"
    echo "$(basename "$fuzzer"): corpus now $(ls "$corpus" | wc -l) inputs"
fi
