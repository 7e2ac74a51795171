#!/usr/bin/env bash
# tests/mutants/runner_test.sh WORK
# The mutants runner itself, on stand-ins for cmake and ctest (no build, no
# Wine): a patch counts as caught only when a test it names fails its own
# check, native or Windows, and the copy holds nothing of the patch before it.
# Each fake patch adds a file to the copy's fault/ folder that tells a
# stand-in what to do: break-build and break-native-build fail that preset's
# build; fail-NAME, timeout-NAME and crash-NAME end test NAME so. The patches
# run in this order, so that a file one of them left behind would change the
# verdict of the next; a stand-in that finds two files there ends every test
# as a crash. The same patches in three jobs must give the same table, line
# for line in the same order, from three copies, removed at the end.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$1
rm -rf "$work"
mkdir -p "$work/patches" "$work/bin"

# name; the file it adds; its '# tests:' line; the verdict it must get
cases=(
    'breaks-the-build; break-build; wine\.cp1252\.Alpha$; error: does not build'
    'named-test-fails; fail-wine.cp1252.Alpha; wine\.cp1252\.Alpha$; caught'
    'nothing-breaks; harmless; wine\.cp1252\.Alpha$; survived'
    'other-test-fails; fail-wine.cp1252.Beta; wine\.cp1252\.Alpha$; survived'
    'fixture-fails; fail-wine.prefix.stop; wine\.cp1252\.Alpha$; survived'
    'named-test-times-out; timeout-wine.cp1252.Alpha; wine\.cp1252\.Alpha$; error: none failed'
    'named-test-crashes; crash-wine.cp1252.Alpha; wine\.cp1252\.Alpha$; error: none failed'
    'one-of-two-fails; fail-wine.cp932.Alpha; wine\.cp(1252|932)\.Alpha$; caught'
    'prefix-does-not-start; fail-wine.prefix.start; wine\.cp1252\.Alpha$; error: the prefix did not start'
    'native-test-fails; fail-native.Text.Gamma; native\.Text\.Gamma$; caught'
    'native-nothing-breaks; harmless; native\.Text\.Gamma$; survived'
    'other-native-test-fails; fail-native.Text.Delta; native\.Text\.Gamma$; survived'
    'native-test-crashes; crash-native.Text.Gamma; native\.Text\.Gamma$; error: none failed'
    'native-build-breaks; break-native-build; native\.Text\.Gamma$; error: does not build'
    'windows-build-breaks-under-both; break-build; native\.Text\.Gamma$|wine\.cp1252\.Alpha$; error: does not build'
    'native-of-both-fails; fail-native.Text.Gamma; native\.Text\.Gamma$|wine\.cp1252\.Alpha$; caught'
    'windows-of-both-fails; fail-wine.cp1252.Alpha; native\.Text\.Gamma$|wine\.cp1252\.Alpha$; caught'
    'neither-of-both-fails; fail-wine.cp1252.Beta; native\.Text\.Gamma$|wine\.cp1252\.Alpha$; survived'
    'unneeded-build-breaks; break-native-build; wine\.cp1252\.Alpha$; survived'
)

names=()
for row in "${cases[@]}"; do
    IFS=';' read -r name file tests _ <<<"${row//; /;}"
    names+=("$work/patches/$name.patch")
    {
        echo "# Fault: $name"
        echo "# tests: $tests"
        echo "diff --git a/fault/$file b/fault/$file"
        echo "new file mode 100644"
        echo "--- /dev/null"
        echo "+++ b/fault/$file"
        echo "@@ -0,0 +1 @@"
        echo "+$name"
    } >"$work/patches/$name.patch"
done

# cmake: configures by making the tree, builds unless that preset's break is there.
cat >"$work/bin/cmake" <<'EOF'
#!/usr/bin/env bash
case "$*" in
    "--preset windows -DQUORVANE_WINE_PREFIXES=1") mkdir -p out/windows && touch out/windows/Makefile ;;
    "--preset native") mkdir -p out/native && touch out/native/Makefile ;;
    "--build --preset windows") [ ! -e fault/break-build ] || { echo "error: broken"; exit 1; } ;;
    "--build --preset native") [ ! -e fault/break-native-build ] || { echo "error: broken"; exit 1; } ;;
    *) echo "cmake stand-in: unexpected $*" >&2; exit 2 ;;
esac
EOF

# ctest: in the windows tree the prefix fixtures and three tests, in the
# native one two; the ones the expression names run, and Beta always (as a
# fixture CTest adds for them would); each ends as the copy's fault/ says;
# console lines and JUnit as CTest's. Each run adds its copy to the calls file.
# Its interpreter named whole, as run.sh calls its own (a shim on PATH is slow).
echo "#!$(python3 -c 'import sys; print(sys.executable)')" >"$work/bin/ctest"
cat >>"$work/bin/ctest" <<'EOF'
import os, re, sys
args = sys.argv[1:]
test_dir = args[args.index('--test-dir') + 1]
regex = re.compile(args[args.index('-R') + 1])
junit = args[args.index('--output-junit') + 1]
top = os.path.dirname(os.path.dirname(test_dir))
with open(os.environ['RUNNER_TEST_CALLS'], 'a') as calls:
    calls.write(top + '\n')
fault = os.path.join(top, 'fault')
mixed = os.path.isdir(fault) and len(os.listdir(fault)) > 1
if os.path.basename(test_dir) == 'native':
    chosen = [t for t in ['native.Text.Gamma', 'native.Text.Delta'] if regex.search(t)]
else:
    tests = ['wine.prefix.start', 'wine.cp1252.Alpha', 'wine.cp1252.Beta', 'wine.cp932.Alpha', 'wine.prefix.stop']
    chosen = [t for t in tests if 'prefix' in t or t.endswith('Beta') or regex.search(t)]
started = not os.path.exists(os.path.join(fault, 'fail-wine.prefix.start'))
cases = []
for number, test in enumerate(chosen, 1):
    if not started and test != 'wine.prefix.start':
        ending, status = 'Not Run', 'notrun'
    elif mixed or os.path.exists(os.path.join(fault, 'crash-' + test)):
        ending, status = 'Exception: SegFault', 'fail'
    elif os.path.exists(os.path.join(fault, 'fail-' + test)):
        ending, status = 'Failed', 'fail'
    elif os.path.exists(os.path.join(fault, 'timeout-' + test)):
        ending, status = 'Timeout', 'fail'
    else:
        ending, status = 'Passed', 'run'
    mark = '   ' if ending == 'Passed' else '***'
    print(f'{number}/{len(chosen)} Test #{number}: {test} {"." * (30 - len(test))}{mark}{ending}    0.01 sec')
    cases.append(f'<testcase name="{test}" classname="{test}" time="0.01" status="{status}"/>')
with open(junit, 'w') as file:
    file.write('<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="(empty)">\n'
               + '\n'.join(cases) + '\n</testsuite>\n')
EOF
chmod +x "$work/bin/cmake" "$work/bin/ctest"

failures=0
# Runs the runner on every fake patch with $1 jobs in $work/$2; its output in $work/$2.output.
run() {
    local rc=0
    : >"$work/$2.calls"
    RUNNER_TEST_CALLS=$work/$2.calls MUTANTS_JOBS=$1 MUTANTS_WORK=$work/$2 MUTANTS_CMAKE=$work/bin/cmake \
        MUTANTS_CTEST=$work/bin/ctest "$here/run.sh" "${names[@]}" >"$work/$2.output" 2>&1 || rc=$?
    cat "$work/$2.output"
    # Not every patch was caught: the runner says so by its exit code.
    if [ "$rc" -ne 1 ]; then
        echo "runner_test: run.sh with $1 jobs exited with $rc, expected 1" >&2
        failures=1
    fi
}

# The table, one line a patch, without the seconds each took or the run's folder.
table() { grep -E ' [0-9]+ s  ' "$work/$1.output" | sed -E "s/ +[0-9]+ s  / /; s|$work/$1/|WORK/|"; }

run 1 one-job
for row in "${cases[@]}"; do
    IFS=';' read -r name _ _ expected <<<"${row//; /;}"
    line=$(grep -E "^$name +" "$work/one-job.output" || true)
    got=$(sed -E "s/^$name +//; s/ +[0-9]+ s  .*//" <<<"$line")
    case "$got" in
        "$expected"*) ;;
        *) echo "runner_test: $name: expected '$expected', got '${got:-no line}'" >&2; failures=1 ;;
    esac
done

run 3 three-jobs
if [ "$(table one-job | wc -l)" -ne ${#cases[@]} ] || [ "$(table one-job)" != "$(table three-jobs)" ]; then
    echo "runner_test: three jobs gave another table than one:" >&2
    diff <(table one-job) <(table three-jobs) >&2 || true
    failures=1
fi
copies=$(sort -u "$work/three-jobs.calls" | wc -l)
if [ "$copies" -ne 3 ]; then
    echo "runner_test: three jobs ran their tests in $copies copies, not 3" >&2
    failures=1
fi
for run_work in one-job three-jobs; do
    if [ ! -d "$work/$run_work/logs" ] || compgen -G "$work/$run_work/job-*" >/dev/null; then
        echo "runner_test: $run_work: the copies were left, or the logs removed" >&2
        failures=1
    fi
done
exit "$failures"
