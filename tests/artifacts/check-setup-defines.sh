#!/usr/bin/env bash
# check-setup-defines.sh SOURCE BIN-DIR WORK-DIR
# What build-setup.sh makes of a packager's defines: a setup it cannot build
# whole is refused in one line, with no setup left behind; a product version
# of any dotted form goes into the entry's and the setup's version.
set -euo pipefail
source=$1 bin=$2 work=$3
build=$source/packaging/build-setup.sh
rm -rf "$work"
mkdir -p "$work/payload/lib" "$work/payload/jre/bin"
echo app >"$work/payload/lib/app.jar"
echo java >"$work/payload/jre/bin/javaw.exe"
fail() { echo "check-setup-defines: $*" >&2; exit 1; }

long_entries=$(for i in $(seq -w 1 60); do printf 'lib\\a-rather-long-jar-name-%s.jar;' "$i"; done)
folder_entries=$(for i in $(seq -w 1 30); do printf '$INSTDIR\\lib\\a%s.jar;' "$i"; done)
# Each refused case: the variable, its value, and a word the one-line message holds.
refused=(
    "QUORVANE_CLASS_PATH|${long_entries%;}|characters"
    "QUORVANE_CLASS_PATH|${folder_entries%;}|characters"
    "QUORVANE_CLASS_PATH|${long_entries%;}|lib\\*"
    "QUORVANE_CLASS_PATH|lib\\a~b.jar|~"
    "QUORVANE_CLASS_PATH|lib\\a.jar;;lib\\b.jar|empty entry"
    "QUORVANE_CLASS_PATH|lib\\a.jar;|empty entry"
    "QUORVANE_PRODUCT_VERSION|2.0-beta|QUORVANE_PRODUCT_VERSION"
    "QUORVANE_PRODUCT_VERSION|1.2.3.4.5|QUORVANE_PRODUCT_VERSION"
    "QUORVANE_PRODUCT_VERSION|70000.0|65535"
    "QUORVANE_JAVA|jre\\bin\\missing.exe|payload"
    "QUORVANE_PUBLISHER|Say \"hi\"|double quote"
)
for case in "${refused[@]}"; do
    IFS='|' read -r variable value word <<<"$case"
    echo "an earlier build" >"$work/quorvane-setup.exe"
    if env "$variable=$value" "$build" "$bin" "$work/payload" 1.0.0 "$work/quorvane-setup.exe" \
        >"$work/out.txt" 2>"$work/err.txt"; then
        fail "$variable='$value' was built"
    fi
    [ ! -e "$work/quorvane-setup.exe" ] || fail "$variable='$value' left a setup behind"
    [ "$(wc -l <"$work/err.txt")" -eq 1 ] || fail "$variable='$value': not one line: $(cat "$work/err.txt")"
    grep -qF "$word" "$work/err.txt" || fail "$variable='$value': the message does not say '$word': $(cat "$work/err.txt")"
done

# A payload file named as one the setup keeps for its own (its record, the
# folder it sets files aside in) is refused the same way.
for own in installed-files.txt '~setup-backup/x.txt' starter.exe; do
    mkdir -p "$work/own/lib" "$(dirname "$work/own/$own")"
    echo app >"$work/own/lib/app.jar"
    echo own >"$work/own/$own"
    echo "an earlier build" >"$work/quorvane-setup.exe"
    if "$build" "$bin" "$work/own" 1.0.0 "$work/quorvane-setup.exe" >"$work/out.txt" 2>"$work/err.txt"; then
        fail "a payload holding $own was built"
    fi
    [ ! -e "$work/quorvane-setup.exe" ] || fail "a payload holding $own left a setup behind"
    [ "$(wc -l <"$work/err.txt")" -eq 1 ] || fail "$own: not one line: $(cat "$work/err.txt")"
    grep -qF "keeps for its own" "$work/err.txt" || fail "$own: the message does not say why: $(cat "$work/err.txt")"
    rm -rf "$work/own"
done

# Versions: the setup's resource names the product's version, in four numbers where it takes four.
for version in 2.0 7 1.4.2 3.1.4.1; do
    QUORVANE_PRODUCT_VERSION=$version "$build" "$bin" "$work/payload" 1.0.0 "$work/quorvane-setup.exe"
    wrestool -x --raw --type=16 "$work/quorvane-setup.exe" >"$work/version.res"
    strings=$(python3 "$source/tests/artifacts/version-strings.py" "$work/version.res")
    IFS=. read -r -a numbers <<<"$version"
    while [ ${#numbers[@]} -lt 4 ]; do numbers+=(0); done
    for expected in "FILEVERSION=$(IFS=.; echo "${numbers[*]}")" "ProductVersion=$version" "FileVersion=$version"; do
        grep -qxF "$expected" <<<"$strings" || fail "version $version: the resource lacks $expected: $strings"
    done
done
echo "setup defines: ${#refused[@]} refused in one line with nothing built; versions 2.0, 7, 1.4.2, 3.1.4.1 in the resource"
rm -rf "$work"
