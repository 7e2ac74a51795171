#!/usr/bin/env bash
# tests/mutants/runner_test.sh WORK
# The mutants runner itself, on stand-ins for cmake and ctest (no build, no
# Wine): a patch counts as caught only when a test it names fails its own
# check, and the copy holds nothing of the patch before it. Each fake patch
# adds a file at the copy's top that tells a stand-in what to do: break-build
# fails the build; fail-NAME, timeout-NAME and crash-NAME end test NAME so.
# The patches run in this order, so that a file one of them left behind
# would change the verdict of the next.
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
)

names=()
for row in "${cases[@]}"; do
    IFS=';' read -r name file tests _ <<<"${row//; /;}"
    names+=("$work/patches/$name.patch")
    {
        echo "# Fault: $name"
        echo "# tests: $tests"
        echo "diff --git a/$file b/$file"
        echo "new file mode 100644"
        echo "--- /dev/null"
        echo "+++ b/$file"
        echo "@@ -0,0 +1 @@"
        echo "+$name"
    } >"$work/patches/$name.patch"
done

# cmake: configures by making the tree, builds unless break-build is there.
cat >"$work/bin/cmake" <<'EOF'
#!/usr/bin/env bash
case "$*" in
    "--preset windows -DQUORVANE_WINE_PREFIXES=1") mkdir -p out/windows && touch out/windows/Makefile ;;
    "--build --preset windows") [ ! -e break-build ] || { echo "error: broken"; exit 1; } ;;
    *) echo "cmake stand-in: unexpected $*" >&2; exit 2 ;;
esac
EOF

# ctest: the prefix fixtures and three tests, the ones the expression names
# run, and Beta always (as a fixture CTest adds for them would); each ends as
# the copy's files say; console lines and JUnit as CTest's.
cat >"$work/bin/ctest" <<'EOF'
#!/usr/bin/env python3
import os, re, sys
args = sys.argv[1:]
test_dir = args[args.index('--test-dir') + 1]
regex = re.compile(args[args.index('-R') + 1])
junit = args[args.index('--output-junit') + 1]
top = os.path.dirname(os.path.dirname(test_dir))
tests = ['wine.prefix.start', 'wine.cp1252.Alpha', 'wine.cp1252.Beta', 'wine.cp932.Alpha', 'wine.prefix.stop']
chosen = [t for t in tests if 'prefix' in t or t.endswith('Beta') or regex.search(t)]
started = not os.path.exists(os.path.join(top, 'fail-wine.prefix.start'))
cases = []
for number, test in enumerate(chosen, 1):
    if not started and test != 'wine.prefix.start':
        ending, status = 'Not Run', 'notrun'
    elif os.path.exists(os.path.join(top, 'fail-' + test)):
        ending, status = 'Failed', 'fail'
    elif os.path.exists(os.path.join(top, 'timeout-' + test)):
        ending, status = 'Timeout', 'fail'
    elif os.path.exists(os.path.join(top, 'crash-' + test)):
        ending, status = 'Exception: SegFault', 'fail'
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

rc=0
MUTANTS_WORK=$work/run MUTANTS_CMAKE=$work/bin/cmake MUTANTS_CTEST=$work/bin/ctest \
    "$here/run.sh" "${names[@]}" >"$work/output" 2>&1 || rc=$?
cat "$work/output"

failures=0
for row in "${cases[@]}"; do
    IFS=';' read -r name _ _ expected <<<"${row//; /;}"
    line=$(grep -E "^$name +" "$work/output" || true)
    got=$(sed -E "s/^$name +//; s/ +[0-9]+ s  .*//" <<<"$line")
    case "$got" in
        "$expected"*) ;;
        *) echo "runner_test: $name: expected '$expected', got '${got:-no line}'" >&2; failures=1 ;;
    esac
done
# Not every patch was caught: the runner says so by its exit code.
if [ "$rc" -ne 1 ]; then
    echo "runner_test: run.sh exited with $rc, expected 1" >&2
    failures=1
fi
exit "$failures"
