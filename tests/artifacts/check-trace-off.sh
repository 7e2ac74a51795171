#!/usr/bin/env bash
# check-trace-off.sh SOURCE OTHER-BUILD-DIR BIN-DIR
# The trace log is compiled in only when asked (remover/trace.h): builds the
# remover again from a copy of the source without the trace sources (trace.h
# and trace.cpp gone, every TRACE_ line and its include taken out, no trace
# target) and compares its bytes with BIN-DIR's remover.exe.
set -euo pipefail
source=$1 other=$2 bin=$3
rm -rf "$other"
mkdir -p "$other"
copy="$other/source-copy"
mkdir -p "$copy"
cp -r "$source/CMakeLists.txt" "$source/CMakePresets.json" "$source/cmake" "$source/common" \
    "$source/starter" "$source/remover" "$source/packaging" "$source/tests" "$source/demo" "$source/docs" "$copy/"
rm "$copy/remover/trace.h" "$copy/remover/trace.cpp"
for file in "$copy"/remover/*.cpp; do
    sed -i -e '/TRACE_/d' -e '/#include "trace.h"/d' "$file"
done
sed -i '/^# The trace build/,$d' "$copy/remover/CMakeLists.txt"
# The trace test's row: three lines, its comment first.
sed -i "/^# The trace build's log/,+2d" "$copy/tests/wine/CMakeLists.txt"
if grep -rn 'TRACE_\|trace\.h\|trace\.cpp\|remover_trace' "$copy/remover" "$copy/tests/wine/CMakeLists.txt"; then
    echo "trace sources left in the copy" >&2
    exit 1
fi
cmake -S "$copy" -B "$other/build" \
    -DCMAKE_TOOLCHAIN_FILE="$copy/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=MinSizeRel \
    >"$other/configure.log" 2>&1 || { cat "$other/configure.log" >&2; exit 1; }
cmake --build "$other/build" --target remover -j 4 >"$other/build.log" 2>&1 || { cat "$other/build.log" >&2; exit 1; }
if cmp "$bin/remover.exe" "$other/build/bin/remover.exe"; then
    echo "remover.exe: the same bytes without the trace sources ($(sha256sum <"$bin/remover.exe" | cut -c1-16)...)"
    rm -rf "$other"
else
    echo "remover.exe: differs from a build without the trace sources" >&2
    exit 1
fi
