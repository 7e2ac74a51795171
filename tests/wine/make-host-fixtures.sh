#!/usr/bin/env bash
# make-host-fixtures.sh SCRATCH PREFIX
# Links cannot be made from inside Wine, so the host makes them before the
# tests run: scratch/links/<case>/install holds a link to a directory outside
# it, scratch/links/<case>/outside, with files that must survive, and one to
# an empty folder, scratch/links/<case>/outside-empty, that must survive too; and
# scratch/links/documents is a link to the prefix's own Documents folder
# (never to anything outside the prefix).
set -euo pipefail
scratch=$1 prefix=$2
rm -rf "$scratch/links"
for case in tree remover; do
    root="$scratch/links/$case"
    mkdir -p "$root/install/sub" "$root/outside/deeper" "$root/outside-empty"
    echo keep >"$root/outside/keep.txt"
    echo keep >"$root/outside/deeper/keep.txt"
    echo gone >"$root/install/a.txt"
    echo gone >"$root/install/sub/b.txt"
    ln -s "$root/outside" "$root/install/dirlink"
    ln -s "$root/outside-empty" "$root/install/emptylink"
done
documents=$(find "$prefix/drive_c/users" -mindepth 2 -maxdepth 2 -type d -name Documents ! -path '*/Public/*' | head -1)
if [ -n "$documents" ] && [ ! -L "$documents" ]; then
    case "$(readlink -f "$documents")" in
        "$(readlink -f "$prefix")"/*) ln -s "$documents" "$scratch/links/documents" ;;
    esac
fi
