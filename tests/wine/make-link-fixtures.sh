#!/usr/bin/env bash
# Links cannot be made from inside Wine, so the host makes them before the
# tests run: scratch/links/<case>/install holds a link to a directory outside
# it, scratch/links/<case>/outside, with files that must survive.
set -euo pipefail
scratch=$1
rm -rf "$scratch/links"
for case in tree remover; do
    root="$scratch/links/$case"
    mkdir -p "$root/install/sub" "$root/outside/deeper"
    echo keep >"$root/outside/keep.txt"
    echo keep >"$root/outside/deeper/keep.txt"
    echo gone >"$root/install/a.txt"
    echo gone >"$root/install/sub/b.txt"
    ln -s "$root/outside" "$root/install/dirlink"
    ln -s "$root/outside/keep.txt" "$root/install/filelink.txt"
done
