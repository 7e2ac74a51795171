#!/usr/bin/env bash
# tests/house/check-format.sh: every C and C++ file the repository tracks is
# as .clang-format lays it out (clang-format 14, Debian 12's). Prints the
# files that are not, and how to mend them.
set -euo pipefail
cd "$(dirname "$0")/../.."
mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h')
[ ${#files[@]} -gt 0 ] || { echo "check-format: no sources found" >&2; exit 1; }
# One clang-format for all files: its warnings name each file laid out otherwise.
unformatted=()
if ! report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1); then
    mapfile -t unformatted < <(sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<<"$report" | sort -u)
    [ ${#unformatted[@]} -gt 0 ] || { echo "$report" >&2; exit 1; }
fi
if [ ${#unformatted[@]} -gt 0 ]; then
    printf 'not formatted: %s\n' "${unformatted[@]}" >&2
    echo "mend with: clang-format -i ${unformatted[*]}" >&2
    exit 1
fi
echo "check-format: ${#files[@]} files formatted"
