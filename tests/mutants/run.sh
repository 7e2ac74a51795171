#!/usr/bin/env bash
# tests/mutants/run.sh [PATCH...]
# Checks that the tests catch known faults. Each patch in tests/mutants (or
# each one named) puts one small fault into the programs; its header names the
# tests that must catch it, as a CTest regular expression:
#     # tests: wine\.cp1252\.Protection\..*
# Its alternatives (at the top level of the expression) that begin with
# "native" name tests of the native preset, the others tests of the windows
# preset; a patch may name both kinds:
#     # tests: native\.IsPathOfNamedEntry\.TheNameComparedThroughTheFold$|wine\.cp1252\.X$
# For each patch, in a copy of the source tree: the patch is applied, the
# presets its tests are in are built, the named tests run (the windows ones in
# a Wine prefix made afresh: a fault may have damaged the last one), and the
# patch is reported "caught" when one of the named tests itself fails (its own
# check, as CTest's results give it: not a fixture it needs, not a timeout or a
# crash, not a build that failed), "survived" when all pass. Before the first
# patch the same tests run on the unchanged copy and must pass, so that a test
# failing anyway is never taken for a catch. Before each patch the copy is put
# back as it was committed, untracked files removed, and checked to be so.
#
# MUTANTS_JOBS patches run at a time (default: a quarter of the cores, at least
# 1; never more than there are patches), each job in a copy of its own with its
# own build trees and Wine prefixes (the copy's out/windows/wine-prefix tools),
# so that no job sees another's files or prefix. A copy with its builds and
# prefixes takes about 2 GB: keep the jobs within the free disk. The table
# comes in the patches' order whatever order they end in. Each job compiles on
# CMAKE_BUILD_PARALLEL_LEVEL cores (default: the cores shared out among the
# jobs). Measured on 15 cores shared with other work, 4 jobs: the 52 patches
# in 960 s (233 s for the four copies' first builds and the unchanged runs,
# then 11-109 s a patch, 2,814 s added up).
#
# Exit code 0 when every patch was caught; 1 when one survived or could not be
# applied or built; 2 when the unchanged copy already fails.
# The working tree is never changed. The copies (the working tree's files as
# they are, committed or not) live in $MUTANTS_WORK (out/mutants by default)
# as job-1, job-2, ..., and are removed at the end unless MUTANTS_KEEP is set
# (then each stays as its last patch left it); logs are in $MUTANTS_WORK/logs.
# MUTANTS_CMAKE and MUTANTS_CTEST stand in for cmake and ctest (the runner's
# own test gives stand-ins that never start Wine).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
mutants=$root/tests/mutants
work=${MUTANTS_WORK:-$root/out/mutants}
logs=$work/logs
results=$work/results
cmake=${MUTANTS_CMAKE:-cmake}
ctest=${MUTANTS_CTEST:-ctest}
# The interpreter itself, found once: a version manager's python3 on PATH
# (pyenv's shim) starts a few dozen processes each time it is called.
python=$(python3 -c 'import sys; print(sys.executable)')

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
tests_of() { sed -n 's/^# tests: //p' "$1" | head -1; }
for patch in "${patches[@]}"; do
    [ -f "$patch" ] || { echo "mutants: no such patch: $patch" >&2; exit 2; }
    [ -n "$(tests_of "$patch")" ] || { echo "mutants: $(basename "$patch") has no '# tests:' line" >&2; exit 2; }
done

cores=$(nproc)
jobs=${MUTANTS_JOBS:-$((cores / 4))}
case "$jobs" in
    '' | *[!0-9]*) echo "mutants: MUTANTS_JOBS is not a number: $jobs" >&2; exit 2 ;;
esac
[ "$jobs" -ge 1 ] || jobs=1
[ "$jobs" -le ${#patches[@]} ] || jobs=${#patches[@]}
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(((cores + jobs - 1) / jobs))}

# "PRESET EXPRESSION" lines: the part of $1 each preset's tests answer.
presets_of() { "$python" "$mutants/results.py" --presets "$1"; }

# The copy's own prefix tools; nothing of the working tree's prefixes is
# touched. Both prefixes: listing the tests starts the 32-bit one's server too.
stop_prefix() {
    local tool
    for tool in wine-prefix wine-prefix-32; do
        if [ -x "$1/out/windows/$tool" ]; then "$1/out/windows/$tool" stop; fi
    done
}

# Copies of the working tree, one a job, each a git repository of its own.
make_copies() {
    local first=$work/job-1/source job
    mkdir -p "$first"
    (
        cd "$root"
        git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' file; do
            [ -e "$file" ] && printf '%s\0' "$file"
        done | tar --null -T - -cf -
    ) | tar -xf - -C "$first"
    git -C "$first" init -q
    git -C "$first" add -A
    git -C "$first" -c user.name=mutants -c user.email=mutants@localhost commit -qm "unchanged"
    for job in $(seq 2 "$jobs"); do
        mkdir -p "$work/job-$job"
        cp -a "$first" "$work/job-$job/source"
    done
}

# Stops the prefixes of the copies there are (this run's or an earlier one's,
# and the single copy older runs left in source/), and removes them.
remove_copies() {
    local copy
    for copy in "$work"/job-*/source "$work/source"; do
        [ -d "$copy" ] || continue
        stop_prefix "$copy" || true
        if [ "$copy" = "$work/source" ]; then rm -rf "$copy"; else rm -rf "$(dirname "$copy")"; fi
    done
}

# Puts copy $1 back as it was committed: changed files restored, files and
# folders a patch or its build left removed (the build trees stay: the copy's
# .gitignore names out/). Fails if anything is left.
reset_copy() {
    git -C "$1" reset -q --hard
    git -C "$1" clean -q -fd
    if [ -n "$(git -C "$1" status --porcelain)" ]; then
        echo "mutants: the copy $1 could not be put back as it was:"
        git -C "$1" status --short
        return 1
    fi
}

# Builds preset $2 in copy $1, its output added to $3.
build() {
    (
        cd "$1"
        if [ "$2" = windows ]; then
            # One prefix of each kind: the runner's CTest takes no resource file, so
            # every test runs in the first one, and more would only fill the disk.
            [ -f out/windows/Makefile ] || "$cmake" --preset windows -DQUORVANE_WINE_PREFIXES=1
        else
            [ -f "out/$2/Makefile" ] || "$cmake" --preset "$2"
        fi
        "$cmake" --build --preset "$2"
    ) >>"$3" 2>&1
}

# Runs the tests of preset $2 matching $3 in copy $1 (the windows ones in a
# fresh prefix), and tells from CTest's results what came of the tests $3
# names (results.py): 0 all passed, 1 one of them failed, 97 none failed but
# one timed out, crashed or did not run, 98 the prefix did not start, 99 none ran.
run_tests() {
    local copy=$1 preset=$2 regex=$3 log=$4 junit=$4.$2.junit.xml
    if [ "$preset" = windows ]; then
        stop_prefix "$copy"
        rm -rf "$copy/out/windows/wineprefix"
    fi
    rm -f "$junit"
    "$ctest" --test-dir "$copy/out/$preset" -R "$regex" -j4 --timeout 300 --output-on-failure \
        --output-junit "$junit" >>"$log" 2>&1 || true
    [ "$preset" != windows ] || stop_prefix "$copy" >>"$log" 2>&1
    local rc=0
    "$python" "$mutants/results.py" "$junit" "$log" "$regex" >>"$log" 2>&1 || rc=$?
    return "$rc"
}

# The next task of queue $1 (0 up to $2 - 1), or nothing when none is left.
next_task() {
    (
        flock 7
        local next
        next=$(cat "$1")
        if [ "$next" -lt "$2" ]; then
            echo $((next + 1)) >"$1"
            echo "$next"
        fi
    ) 7>>"$1.lock"
}

# Starts one worker a job: each takes the next of $2 tasks of kind $1 and runs
# "$1_task COPY INDEX" in its own copy until none is left. A task that cannot
# go on leaves $results/fatal and stops its worker.
workers=()
start_workers() {
    local kind=$1 total=$2 job
    echo 0 >"$results/$kind.queue"
    workers=()
    for job in $(seq 1 "$jobs"); do
        (
            trap - EXIT
            while index=$(next_task "$results/$kind.queue" "$total") && [ -n "$index" ]; do
                [ ! -e "$results/fatal" ] || exit 0
                "${kind}_task" "$work/job-$job/source" "$index" || exit 0
            done
        ) &
        workers+=($!)
    done
}

workers_running() {
    local pid
    for pid in "${workers[@]}"; do
        if kill -0 "$pid" 2>/dev/null; then return 0; fi
    done
    return 1
}

wait_workers() {
    local pid
    for pid in "${workers[@]}"; do wait "$pid" || true; done
    workers=()
}

fatal() {
    if [ -e "$results/fatal" ]; then
        cat "$results/fatal" >&2
        exit 2
    fi
}

# Process $1 and every process below it, parents first.
process_tree() {
    local child
    echo "$1"
    for child in $(pgrep -P "$1"); do process_tree "$child"; done
}

# An interrupted or ended run leaves no worker, test, server or copy behind.
finish() {
    local pid copy tree=()
    for pid in "${workers[@]}"; do
        tree+=($(process_tree "$pid"))
    done
    [ ${#tree[@]} -eq 0 ] || kill "${tree[@]}" 2>/dev/null || true
    wait_workers
    if [ -n "${MUTANTS_KEEP:-}" ]; then
        for copy in "$work"/job-*/source; do
            [ -d "$copy" ] && stop_prefix "$copy" || true
        done
    else
        remove_copies
    fi
}

# The presets the patches' tests are in, and each distinct expression once,
# joined into as few runs (each a fresh prefix) as CTest's expressions allow:
# nine groups at most in one. A batch is "PRESET EXPRESSION".
needed=()
batches=()
seen=()
groups=()
for patch in "${patches[@]}"; do
    while read -r preset regex; do
        for known in "${needed[@]}"; do [ "$known" = "$preset" ] && continue 2; done
        needed+=("$preset")
    done < <(presets_of "$(tests_of "$patch")")
done
for preset in "${needed[@]}"; do
    last=-1
    for patch in "${patches[@]}"; do
        while read -r part regex; do
            [ "$part" = "$preset" ] || continue
            for known in "${seen[@]}"; do [ "$known" = "$preset $regex" ] && continue 2; done
            seen+=("$preset $regex")
            count=$(tr -cd '(' <<<"$regex" | wc -c)
            if [ "$last" -lt 0 ] || [ $((groups[last] + count)) -gt 9 ]; then
                batches+=("$preset $regex")
                last=$((${#batches[@]} - 1))
                groups[last]=$count
            else
                batches[last]+="|$regex"
                groups[last]=$((groups[last] + count))
            fi
        done < <(presets_of "$(tests_of "$patch")")
    done
done

started=$(date +%s)
trap finish EXIT
trap 'exit 130' INT TERM
remove_copies
rm -rf "$results"
mkdir -p "$logs" "$results"
make_copies

# Every copy builds what the patches need; the unchanged copies run the
# batches, spread over the jobs.
build_task() {
    local index=$1 preset
    : >"$logs/unchanged-build-$index.log"
    for preset in "${needed[@]}"; do
        if ! build "$work/job-$index/source" "$preset" "$logs/unchanged-build-$index.log"; then
            echo "mutants: the unchanged copy does not build (see $logs/unchanged-build-$index.log)" \
                >"$results/fatal"
            return 1
        fi
    done
}
pids=()
for job in $(seq 1 "$jobs"); do
    (
        trap - EXIT
        build_task "$job"
    ) &
    pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || true; done
fatal

unchanged_task() {
    local copy=$1 index=$2 preset regex log=$logs/unchanged-tests-$2.log
    read -r preset regex <<<"${batches[$index]}"
    : >"$log"
    if ! reset_copy "$copy" >"$results/fatal.$index" 2>&1; then
        mv "$results/fatal.$index" "$results/fatal"
        return 1
    fi
    if ! run_tests "$copy" "$preset" "$regex" "$log"; then
        echo "mutants: without any fault, $regex does not pass (see $log)" >"$results/fatal"
        return 1
    fi
}
start_workers unchanged ${#batches[@]}
wait_workers
fatal
echo "unchanged: every test passes ($(($(date +%s) - started)) s, $jobs jobs)"

patch_task() {
    local copy=$1 index=$2 patch=${patches[$2]} name regex log verdict preset part rc caught error
    name=$(basename "$patch" .patch)
    regex=$(tests_of "$patch")
    log=$logs/$name.log
    : >"$log"
    : >"$log.build"
    local patch_started=$SECONDS
    if ! reset_copy "$copy" >"$results/fatal.$index" 2>&1; then
        mv "$results/fatal.$index" "$results/fatal"
        return 1
    fi
    verdict=
    if ! git -C "$copy" apply "$patch" >>"$log" 2>&1; then
        verdict="error: does not apply"
    else
        while read -r preset part; do
            if ! build "$copy" "$preset" "$log.build"; then
                verdict="error: does not build (see $log.build)"
                break
            fi
        done < <(presets_of "$regex")
    fi
    if [ -z "$verdict" ]; then
        caught=0
        error=
        while read -r preset part; do
            rc=0
            run_tests "$copy" "$preset" "$part" "$log" || rc=$?
            case "$rc" in
                0) ;;
                1) caught=1 ;;
                97) error=${error:-"error: none failed, one timed out, crashed or did not run"} ;;
                98) error=${error:-"error: the prefix did not start"} ;;
                *) error=${error:-"error: no test ran"} ;;
            esac
        done < <(presets_of "$regex")
        if [ "$caught" -eq 1 ]; then
            verdict=caught
        else
            verdict=${error:-survived}
        fi
    fi
    echo "$verdict" >"$results/patch-$index.verdict"
    printf '%-52s %-9s %4d s  %s\n' "$name" "$verdict" $((SECONDS - patch_started)) "$regex" \
        >"$results/patch-$index.tmp"
    mv "$results/patch-$index.tmp" "$results/patch-$index"
}
start_workers patch ${#patches[@]}
# The table in the patches' order, each line once its patch and those before
# it are done.
next=0
while [ "$next" -lt ${#patches[@]} ]; do
    if [ -f "$results/patch-$next" ]; then
        cat "$results/patch-$next"
        next=$((next + 1))
    elif workers_running; then
        sleep 1
    elif [ ! -f "$results/patch-$next" ]; then
        break
    fi
done
wait_workers
fatal

failed=0
caught=0
for index in "${!patches[@]}"; do
    if [ "$(cat "$results/patch-$index.verdict")" = caught ]; then
        caught=$((caught + 1))
    else
        failed=1
    fi
done
echo "caught $caught of ${#patches[@]} in $(($(date +%s) - started)) s with $jobs jobs; logs in $logs"
exit "$failed"
