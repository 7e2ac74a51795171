#!/usr/bin/env bash
# make-host-fixtures.sh SCRATCH PREFIX
# Links cannot be made from inside Wine, so the host makes them before the
# tests run: scratch/links/<case>/install holds a link to a directory outside
# it, scratch/links/<case>/outside, with files that must survive; and
# scratch/links/documents is a link to the prefix's own Documents folder
# (never to anything outside the prefix).
set -euo pipefail
scratch=$1 prefix=$2
# The install folder's last part is the product's name, as the setup makes it.
product=$(cmake -P "$(dirname "$0")/../../../cmake/product-name.cmake")
rm -rf "$scratch/links"
for case in tree remover; do
    root="$scratch/links/$case"
    mkdir -p "$root/install/sub" "$root/outside/deeper"
    echo keep >"$root/outside/keep.txt"
    echo keep >"$root/outside/deeper/keep.txt"
    echo gone >"$root/install/a.txt"
    echo gone >"$root/install/sub/b.txt"
    ln -s "$root/outside" "$root/install/dirlink"
done
# A link to an empty folder outside, alone beside a file: nothing stops the
# walk before it reaches the link.
for case in tree remover; do
    root="$scratch/links/empty-$case"
    mkdir -p "$root/install" "$root/outside-empty"
    echo gone >"$root/install/a.txt"
    ln -s "$root/outside-empty" "$root/install/emptylink"
done
# Links to files outside, which Wine lists as plain files (with their
# targets' ids) and opens as their targets: at the top of the tree, one named
# to be listed first, and one a level down. Their targets must stay.
root="$scratch/links/files"
mkdir -p "$root/install/sub" "$root/outside"
for name in first top deep; do echo keep >"$root/outside/$name.txt"; done
for name in a.txt c.txt sub/b.txt; do echo gone >"$root/install/$name"; done
ln -s "$root/outside/first.txt" "$root/install/0-first.txt"
ln -s "$root/outside/top.txt" "$root/install/b-top.txt"
ln -s "$root/outside/deep.txt" "$root/install/sub/deep.txt"
# Names that are not valid UTF-8 all list under Wine as one name with U+FFFD:
# beside a plain folder of such a name, a link of such a name to a folder
# outside. Both orders, for each code page the tests run in.
for cp in 1252 932; do
    for order in plain-first link-first; do
        root="$scratch/links/fffd$cp/$order"
        mkdir -p "$root/outside/deeper"
        echo keep >"$root/outside/keep.txt"
        echo keep >"$root/outside/deeper/keep.txt"
        if [ "$order" = plain-first ]; then plain=$'\xfe' link=$'\xff'; else plain=$'\xff' link=$'\xfe'; fi
        mkdir -p "$root/install/$plain/inner"
        echo gone >"$root/install/$plain/inner/a.txt"
        # A read-only file keeps the plain folder, so the case can be run again.
        echo keep >"$root/install/$plain/held.txt"
        chmod a-w "$root/install/$plain/held.txt"
        ln -s "$root/outside" "$root/install/$link"
    done
done
# An install folder that is itself a link to a folder outside, for each code page.
for cp in 1252 932; do
    root="$scratch/links/install-link$cp"
    mkdir -p "$root/parent" "$root/outside/deeper"
    echo keep >"$root/outside/keep.txt"
    echo keep >"$root/outside/deeper/keep.txt"
    ln -s "$root/outside" "$root/parent/$product"
    # And a link whose name differs from its sibling's only in case, to that
    # sibling: under Wine both are entries, and the open reaches the sibling.
    mkdir -p "$root/sibling/$product/deeper"
    echo keep >"$root/sibling/$product/keep.txt"
    echo keep >"$root/sibling/$product/deeper/keep.txt"
    ln -s "$root/sibling/$product" "$root/sibling/${product,,}"
    # And one to a sibling whose name begins with its own.
    mkdir -p "$root/longer/$product-old/deeper"
    echo keep >"$root/longer/$product-old/keep.txt"
    echo keep >"$root/longer/$product-old/deeper/keep.txt"
    ln -s "$root/longer/$product-old" "$root/longer/$product"
done
# A shell folder that is itself a link, as a folder redirected elsewhere is.
mkdir -p "$scratch/links/music-target"
echo keep >"$scratch/links/music-target/keep.txt"
ln -s "$scratch/links/music-target" "$scratch/links/music"
# A shortcut in the user's Programs folder that is a host link to a shortcut
# outside, for each code page the tests run in; the test writes the shortcut
# outside and leaves the Programs subfolder holding the link.
programs=$(find "$prefix/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | sort | head -1)
programs="$programs/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
if [ -d "$programs" ]; then
    for cp in 1252 932; do
        mkdir -p "$scratch/links/lnk$cp" "$programs/QV-file-link-$cp"
        echo placeholder >"$scratch/links/lnk$cp/product.lnk"
        ln -sfn "$scratch/links/lnk$cp/product.lnk" "$programs/QV-file-link-$cp/product.lnk"
    done
fi
# Documents is made again first if a faulty run deleted it, so that the link
# is there for the run that follows.
profile=$(find "$prefix/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | sort | head -1)
[ -z "$profile" ] || [ -L "$profile/Documents" ] || mkdir -p "$profile/Documents"
documents=$(find "$prefix/drive_c/users" -mindepth 2 -maxdepth 2 -type d -name Documents ! -path '*/Public/*' | head -1)
if [ -n "$documents" ] && [ ! -L "$documents" ]; then
    case "$(readlink -f "$documents")" in
        "$(readlink -f "$prefix")"/*) ln -s "$documents" "$scratch/links/documents" ;;
    esac
fi
