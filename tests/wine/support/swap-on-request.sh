#!/usr/bin/env bash
# swap-on-request.sh FOLDER COMMAND...
# Runs COMMAND while doing, on the host, the swap only the host can do: when
# FOLDER/request names a case N, FOLDER/N/install/sub is moved to FOLDER/N/moved
# and a link to FOLDER/N/outside takes its place; FOLDER/N/swapped says so.
set -uo pipefail
folder=$1
shift
rm -rf "$folder"
mkdir -p "$folder"
(
    while [ ! -e "$folder/stop" ]; do
        if [ -e "$folder/request" ]; then
            n=$(cat "$folder/request")
            rm -f "$folder/request"
            mv "$folder/$n/install/sub" "$folder/$n/moved" && ln -s "$folder/$n/outside" "$folder/$n/install/sub" \
                && touch "$folder/$n/swapped"
        fi
        sleep 0.005
    done
) &
swapper=$!
"$@"
rc=$?
touch "$folder/stop"
wait "$swapper"
exit "$rc"
