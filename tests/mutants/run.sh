#!/usr/bin/env bash
# tests/mutants/run.sh [PATCH...]
# Checks that the tests catch known faults. Each patch in tests/mutants (or
# each one named) puts one small fault into the programs; its header names the
# tests that must catch it, as a CTest regular expression:
#     # tests: wine\.cp1252\.Protection\..*
# For each patch, in a copy of the source tree: the patch is applied, the
# windows preset is built, the named tests run in a Wine prefix made afresh
# (a fault may have damaged the last one), and the patch is reported "caught"
# when one of the named tests itself fails (its own check, as CTest's results
# give it: not a fixture it needs, not a timeout or a crash, not a build that
# failed), "survived" when all pass. Before the first patch the same tests run
# on the unchanged copy and must pass, so that a test failing anyway is never
# taken for a catch. Between patches the copy is put back as it was committed,
# untracked files removed, and checked to be so.
#
# Exit code 0 when every patch was caught; 1 when one survived or could not be
# applied or built; 2 when the unchanged copy already fails.
# The working tree is never changed. The copy (the working tree's files as
# they are, committed or not) lives in $MUTANTS_WORK, out/mutants by default,
# with its build tree and prefix; logs are in $MUTANTS_WORK/logs.
# MUTANTS_CMAKE and MUTANTS_CTEST stand in for cmake and ctest (the runner's
# own test gives stand-ins that never start Wine).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
mutants=$root/tests/mutants
work=${MUTANTS_WORK:-$root/out/mutants}
copy=$work/source
logs=$work/logs
# As ./build: as many compilations at a time as the machine has cores.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake=${MUTANTS_CMAKE:-cmake}
ctest=${MUTANTS_CTEST:-ctest}

if [ $# -gt 0 ]; then
    patches=()
    for name in "$@"; do
        case "$name" in
            */*) patches+=("$(cd "$(dirname "$name")" && pwd)/$(basename "$name")") ;;
            *) patches+=("$mutants/${name%.patch}.patch") ;;
        esac
    done
else
    patches=("$mutants"/*.patch)
fi
for patch in "${patches[@]}"; do
    [ -f "$patch" ] || { echo "mutants: no such patch: $patch" >&2; exit 2; }
done

tests_of() { sed -n 's/^# tests: //p' "$1" | head -1; }

# The copy's own prefix tool; nothing of the working tree's prefix is touched.
# Both prefixes: listing the tests starts the 32-bit one's server too.
stop_prefix() {
    local tool
    for tool in wine-prefix wine-prefix-32; do
        if [ -x "$copy/out/windows/$tool" ]; then "$copy/out/windows/$tool" stop; fi
    done
}

copy_source() {
    stop_prefix
    rm -rf "$copy"
    mkdir -p "$copy" "$logs"
    (
        cd "$root"
        git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' file; do
            [ -e "$file" ] && printf '%s\0' "$file"
        done | tar --null -T - -cf -
    ) | tar -xf - -C "$copy"
    git -C "$copy" init -q
    git -C "$copy" add -A
    git -C "$copy" -c user.name=mutants -c user.email=mutants@localhost commit -qm "unchanged"
}

# Puts the copy back as it was committed: changed files restored, files and
# folders a patch or its build left removed (the build tree stays: the copy's
# .gitignore names out/). Stops the run if anything is left.
reset_copy() {
    git -C "$copy" reset -q --hard
    git -C "$copy" clean -q -fd
    if [ -n "$(git -C "$copy" status --porcelain)" ]; then
        echo "mutants: the copy could not be put back as it was:" >&2
        git -C "$copy" status --short >&2
        exit 2
    fi
}

build() {
    (
        cd "$copy"
        # One prefix of each kind: the runner's CTest takes no resource file, so
        # every test runs in the first one, and more would only fill the disk.
        [ -f out/windows/Makefile ] || "$cmake" --preset windows -DQUORVANE_WINE_PREFIXES=1
        "$cmake" --build --preset windows
    ) >"$1" 2>&1
}

# Runs the tests matching $1 in a fresh prefix, and tells from CTest's results
# what came of the tests $1 names (results.py): 0 all passed, 1 one of them
# failed, 97 none failed but one timed out, crashed or did not run, 98 the
# prefix did not start, 99 none ran.
run_tests() {
    local regex=$1 log=$2 junit=$2.junit.xml
    stop_prefix
    rm -rf "$copy/out/windows/wineprefix" "$junit"
    "$ctest" --test-dir "$copy/out/windows" -R "$regex" -j4 --timeout 300 --output-on-failure \
        --output-junit "$junit" >>"$log" 2>&1 || true
    stop_prefix
    local rc=0
    python3 "$mutants/results.py" "$junit" "$log" "$regex" >>"$log" 2>&1 || rc=$?
    return "$rc"
}

started=$(date +%s)
copy_source
# Each distinct set of tests once, joined into as few runs (each a fresh prefix)
# as CTest's expressions allow: nine groups at most in one.
batches=()
seen=()
groups=0
for patch in "${patches[@]}"; do
    regex=$(tests_of "$patch")
    [ -n "$regex" ] || { echo "mutants: $(basename "$patch") has no '# tests:' line" >&2; exit 2; }
    for known in "${seen[@]}"; do [ "$known" = "$regex" ] && continue 2; done
    seen+=("$regex")
    count=$(tr -cd '(' <<<"$regex" | wc -c)
    if [ ${#batches[@]} -eq 0 ] || [ $((groups + count)) -gt 9 ]; then
        batches+=("$regex")
        groups=$count
    else
        batches[-1]+="|$regex"
        groups=$((groups + count))
    fi
done

if ! build "$logs/unchanged-build.log"; then
    echo "mutants: the unchanged copy does not build (see $logs/unchanged-build.log)" >&2
    exit 2
fi
for index in "${!batches[@]}"; do
    log=$logs/unchanged-tests-$index.log
    : >"$log"
    if ! run_tests "${batches[$index]}" "$log"; then
        echo "mutants: without any fault, ${batches[$index]} does not pass (see $log)" >&2
        exit 2
    fi
done
echo "unchanged: every test passes ($(( $(date +%s) - started )) s)"

failed=0
caught=0
for patch in "${patches[@]}"; do
    name=$(basename "$patch" .patch)
    regex=$(tests_of "$patch")
    log=$logs/$name.log
    : >"$log"
    patch_started=$(date +%s)
    reset_copy
    if ! git -C "$copy" apply "$patch" >>"$log" 2>&1; then
        verdict="error: does not apply"
        failed=1
    elif ! build "$log.build"; then
        verdict="error: does not build (see $log.build)"
        failed=1
    else
        rc=0
        run_tests "$regex" "$log" || rc=$?
        if [ "$rc" -eq 99 ]; then
            verdict="error: no test ran"
            failed=1
        elif [ "$rc" -eq 97 ]; then
            verdict="error: none failed, one timed out, crashed or did not run"
            failed=1
        elif [ "$rc" -eq 98 ]; then
            verdict="error: the prefix did not start"
            failed=1
        elif [ "$rc" -eq 1 ]; then
            verdict=caught
            caught=$((caught + 1))
        else
            verdict=survived
            failed=1
        fi
    fi
    printf '%-52s %-9s %4d s  %s\n' "$name" "$verdict" "$(( $(date +%s) - patch_started ))" "$regex"
done
reset_copy
echo "caught $caught of ${#patches[@]} in $(( $(date +%s) - started )) s; logs in $logs"
exit "$failed"
