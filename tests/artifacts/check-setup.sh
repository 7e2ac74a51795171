#!/usr/bin/env bash
# check-setup.sh SETUP VERSION
# What the setup is made of: a PE32 GUI program whose manifest asks for
# administrator rights and whose version resource names the product, the
# setup and the version.
set -euo pipefail
setup=$1 version=$2
fail() { echo "$setup: $*" >&2; exit 1; }
product=$(cmake -P "$(dirname "$0")/../../cmake/product-name.cmake")
headers=$(i686-w64-mingw32-objdump -p "$setup")
grep -q '^Magic.*010b' <<<"$headers" || fail "not PE32"
grep -Eq '^Subsystem[[:space:]]+00000002' <<<"$headers" || fail "not a GUI program"
wrestool -x --raw --type=24 "$setup" | grep -q 'level="requireAdministrator"' || fail "does not ask for administrator rights"
strings=$(wrestool -x --raw --type=16 "$setup" | strings -el)
for expected in "$product" "$product setup" "$version" "quorvane-setup.exe"; do
    grep -qxF "$expected" <<<"$strings" || fail "version resource lacks '$expected'"
done
echo "$setup: asks for administrator rights, version $version"
