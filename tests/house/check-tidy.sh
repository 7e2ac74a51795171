#!/usr/bin/env bash
# tests/house/check-tidy.sh [WINDOWS_TREE [NATIVE_TREE]]: clang-tidy 14
# (Debian 12's) finds nothing that .clang-tidy asks for in the product's
# sources, as the windows tree builds them for MinGW's i686 target, nor in the
# native tests, as the native tree builds them (tests/house/tidy_database.py).
# The trees are out/windows and out/native unless given; both must have been
# configured (./build). One clang-tidy a command, as many at a time as the
# machine has cores (TIDY_JOBS says otherwise). Prints every finding.
set -euo pipefail
cd "$(dirname "$0")/../.."
windows_tree=${1:-out/windows}
native_tree=${2:-out/native}
command -v clang-tidy >/dev/null || { echo "check-tidy: no clang-tidy (./build installs it)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 tests/house/tidy_database.py . "$windows_tree" "$native_tree" "$work/databases" >"$work/jobs"
# A database that misses a product source checks less than it says: every
# tracked source of the product's folders and of the native tests is in one.
missing=$(comm -23 <(git ls-files 'remover/*.cpp' 'starter/*.cpp' 'common/*.cpp' 'packaging/plugin/*.cpp' \
                         'tests/native/*.cpp' | sed "s|^|$PWD/|" | sort) \
                   <(cut -d' ' -f2 "$work/jobs" | sort -u))
if [ -n "$missing" ]; then
    printf 'check-tidy: no command for %s\n' $missing >&2
    exit 1
fi
mkdir "$work/results"
# Each job's output in a file of its own, so that findings do not interleave.
number=0
while read -r database file; do
    echo "$number $database $file"
    number=$((number + 1))
done <"$work/jobs" | xargs -P "${TIDY_JOBS:-$(nproc)}" -L 1 sh -c \
    'clang-tidy --quiet -p "$2" "$3" >"$0/$1.out" 2>"$0/$1.err" || echo "$3" >"$0/$1.failed"' "$work/results"
if compgen -G "$work/results/*.failed" >/dev/null; then
    for failed in "$work/results"/*.failed; do
        cat "${failed%.failed}.out" >&2
        grep -v '^[0-9]* warnings\? generated\.$' "${failed%.failed}.err" >&2 || true
    done
    echo "check-tidy: findings in $(sort -u "$work/results"/*.failed | tr '\n' ' ')" >&2
    exit 1
fi
echo "check-tidy: $(wc -l <"$work/jobs") commands, $(cut -d' ' -f2 "$work/jobs" | sort -u | wc -l) files, no finding"
