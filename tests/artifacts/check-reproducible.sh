#!/usr/bin/env bash
# check-reproducible.sh SOURCE OTHER-BUILD-DIR BIN-DIR
# Builds the shipped programs again, from a copy of the source in another
# folder into another build tree, and compares their bytes with BIN-DIR's.
set -euo pipefail
source=$1 other=$2 bin=$3
rm -rf "$other"
mkdir -p "$other/source-copy"
# Only what the programs are made of: the copy's path differs in length and name.
cp -r "$source/CMakeLists.txt" "$source/CMakePresets.json" "$source/cmake" "$source/common" \
    "$source/starter" "$source/remover" "$source/packaging" "$source/tests" "$source/demo" "$source/docs" "$other/source-copy/"
cmake -S "$other/source-copy" -B "$other/a-build-tree-of-another-name" \
    -DCMAKE_TOOLCHAIN_FILE="$other/source-copy/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=MinSizeRel \
    >"$other/configure.log" 2>&1 || { cat "$other/configure.log" >&2; exit 1; }
cmake --build "$other/a-build-tree-of-another-name" --target starter remover -j 4 \
    >"$other/build.log" 2>&1 || { cat "$other/build.log" >&2; exit 1; }
status=0
for program in starter.exe remover.exe; do
    if cmp "$bin/$program" "$other/a-build-tree-of-another-name/bin/$program"; then
        echo "$program: the same bytes ($(sha256sum <"$bin/$program" | cut -c1-16)...)"
    else
        echo "$program: differs when built elsewhere" >&2
        status=1
    fi
done
rm -rf "$other"
exit $status
