#!/usr/bin/env bash
# make-test-setups.sh SOURCE BIN-DIR OUT-DIR
# The setups a packager would build, for tests/wine/setup_test.cpp: each from
# its own payload and defines, with the programs in BIN-DIR (B: in the test
# prefix), written to OUT-DIR/<name>.exe.
#   v1, v2          versions 1.0 and 2.0 of one product: v2 no longer ships lib\old.jar;
#                   both mark lib\fixed.dat read-only; v1 names a publisher and a URL
#   v2-stuck        v2 carrying a stand-in remover whose silent uninstall reports files stayed
#   jars40          40 jars named relative to the install folder
#   bundled         a Java of its own in the payload (the probe), jre\bin\javaw.exe
#   folder-entries  20 entries that name the install folder ($INSTDIR\lib\...)
#   edge            an argument of exactly 1,022 characters in a folder of 31 (one entry names
#                   the folder, a relative one fills the rest): each unit of folder counts
#   readonly        payload files read-only on the build machine, at the top and in lib
#   wildcard        the class path lib\*, which Java expands to the jars in lib
#   corrupted       v1 with one byte of its compressed data changed
set -euo pipefail
source=$1 bin=$2 out=$3
work=$out.work
rm -rf "$work" "$out"
mkdir -p "$work" "$out"
build=$source/packaging/build-setup.sh
product=$(cmake -P "$source/cmake/product-name.cmake")

payload() {
    local dir=$work/$1
    mkdir -p "$dir/lib"
    echo "$2" >"$dir/lib/app.jar"
    echo "$dir"
}

# Writes count jars numbered 01 on into a payload's lib (their names after
# pattern, a printf format of the number) and prints them as a class path,
# each entry lib\<name> after prefix.
numbered_jars() {
    local dir=$1 count=$2 pattern=$3 prefix=$4 i name entries=()
    for i in $(seq -w 1 "$count"); do
        name=$(printf "$pattern" "$i")
        echo "part $i" >"$dir/lib/$name"
        entries+=("${prefix}lib\\$name")
    done
    (IFS=';'; echo "${entries[*]}")
}

# Runs build-setup.sh (its arguments after count) and holds it to its line on
# read-only files: count of the payload's files were read-only on this
# machine, so that the fixture is what its test needs.
build_with_read_only() {
    local count=$1 said
    shift
    said=$("$build" "$@")
    echo "$said"
    [[ $said == *"every one writable ($count of them read-only in "* ]] \
        || { echo "make-test-setups: $(basename "$4"): not $count read-only payload files: $said" >&2; exit 1; }
}

v1=$(payload v1 "app 1.0")
echo "old 1.0" >"$v1/lib/old.jar"
echo "fixed" >"$v1/lib/fixed.dat"
chmod a-w "$v1/lib/fixed.dat"
QUORVANE_PRODUCT_VERSION=1.0 QUORVANE_PUBLISHER="$product Test Works" QUORVANE_URL="https://quorvane.test/help" \
    build_with_read_only 1 "$bin" "$v1" 1.0.0 "$out/v1.exe"

v2=$(payload v2 "app 2.0")
echo "new 2.0" >"$v2/lib/new.jar"
echo "fixed" >"$v2/lib/fixed.dat"
chmod a-w "$v2/lib/fixed.dat"
QUORVANE_PRODUCT_VERSION=2.0 build_with_read_only 1 "$bin" "$v2" 1.0.0 "$out/v2.exe"

mkdir -p "$work/stuck-programs"
cp "$bin/starter.exe" "$work/stuck-programs/"
cp "$bin/stuck_remover.exe" "$work/stuck-programs/remover.exe"
QUORVANE_PRODUCT_VERSION=2.0 "$build" "$work/stuck-programs" "$v2" 1.0.0 "$out/v2-stuck.exe"

jars=$(payload jars40 "app")
QUORVANE_CLASS_PATH=$(numbered_jars "$jars" 40 'part-%s-qv.jar' '') "$build" "$bin" "$jars" 1.0.0 "$out/jars40.exe"

bundled=$(payload bundled "app")
mkdir -p "$bundled/jre/bin"
cp "$bin/probe.exe" "$bundled/jre/bin/javaw.exe"
QUORVANE_JAVA='jre\bin\javaw.exe' "$build" "$bin" "$bundled" 1.0.0 "$out/bundled.exe"

wide=$(payload folder-entries "app")
QUORVANE_CLASS_PATH=$(numbered_jars "$wide" 20 'a%s.jar' '$INSTDIR\') "$build" "$bin" "$wide" 1.0.0 \
    "$out/folder-entries.exe"

edge=$(payload edge "app")
# With the folder's 31 characters: 31 + \lib\app.jar (12) + ; + filler + ~javaw.exe com.quorvane.Main (28).
filler="lib\\$(printf 'f%.0s' $(seq 1 946))"
QUORVANE_CLASS_PATH="\$INSTDIR\\lib\\app.jar;$filler" "$build" "$bin" "$edge" 1.0.0 "$out/edge.exe"

read_only=$(payload readonly "app")
echo "notice" >"$read_only/notice.txt"
echo "fixed" >"$read_only/lib/fixed.dat"
chmod a-w "$read_only/notice.txt" "$read_only/lib/fixed.dat"
build_with_read_only 2 "$bin" "$read_only" 1.0.0 "$out/readonly.exe"

wildcard=$(payload wildcard "app")
echo "util" >"$wildcard/lib/util.jar"
QUORVANE_CLASS_PATH='lib\*' "$build" "$bin" "$wildcard" 1.0.0 "$out/wildcard.exe"

# NSIS checks its data whole before the script runs: a byte well inside it changed.
cp "$out/v1.exe" "$out/corrupted.exe"
size=$(stat -c %s "$out/corrupted.exe")
byte=$(od -An -tu1 -j $((size - 200)) -N1 "$out/corrupted.exe" | tr -d ' ')
printf "$(printf '\\%03o' $(((byte + 1) % 256)))" | dd of="$out/corrupted.exe" bs=1 seek=$((size - 200)) conv=notrunc status=none
cmp -s "$out/v1.exe" "$out/corrupted.exe" && { echo "make-test-setups: corrupted.exe is v1.exe" >&2; exit 1; }
rm -rf "$work"
