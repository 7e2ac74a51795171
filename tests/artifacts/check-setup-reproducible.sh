#!/usr/bin/env bash
# check-setup-reproducible.sh SOURCE PAYLOAD BIN-DIR OTHER-DIR VERSION
# Builds the setup twice more, each time from copies of the setup's inputs
# (the script, the programs in BIN-DIR, the payload) in folders of other names
# whose files carry other times, and compares the bytes with BIN-DIR's setup.
set -euo pipefail
source=$1 payload=$2 bin=$3 other=$4 version=$5
rm -rf "$other"
stamps=("2001-02-03 04:05:06" "2019-12-31 23:59:59")
for copy in 0 1; do
    dir="$other/copy-$copy-${stamps[$copy]// /-}"
    mkdir -p "$dir/programs"
    cp -r "$source/packaging" "$source/common" "$source/cmake" "$dir/"
    cp -r "$payload" "$dir/payload"
    cp "$bin/starter.exe" "$bin/remover.exe" "$dir/programs/"
    find "$dir" -exec touch -h -d "${stamps[$copy]}" {} +
    "$dir/packaging/build-setup.sh" "$dir/programs" "$dir/payload" "$version" \
        "$dir/out/quorvane-setup.exe"
    if ! cmp "$bin/quorvane-setup.exe" "$dir/out/quorvane-setup.exe"; then
        echo "quorvane-setup.exe: differs when built from copies dated ${stamps[$copy]}" >&2
        exit 1
    fi
done
echo "quorvane-setup.exe: the same bytes from copies with other names and times ($(sha256sum <"$bin/quorvane-setup.exe" | cut -c1-16)...)"
rm -rf "$other"
