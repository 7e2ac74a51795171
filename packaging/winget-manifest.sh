#!/usr/bin/env bash
# winget-manifest.sh SETUP VERSION OUT
# Fills packaging/quorvane.winget.yaml.in for SETUP: its SHA-256, the product's
# VERSION (as the setup's DisplayVersion), and the packager's settings, all
# optional:
#   QUORVANE_PUBLISHER      Publisher, as the setup's entry has it (default the product's name)
#   QUORVANE_INSTALLER_URL  where winget downloads the setup (default: a placeholder
#                           under example.com, to be replaced before submitting)
#   QUORVANE_WINGET_ID      PackageIdentifier, Publisher.Package (default the name twice, Name.Name)
#   QUORVANE_LICENSE        License (default Proprietary)
#   QUORVANE_DESCRIPTION    ShortDescription (default: the name, then ", a Java desktop application")
set -euo pipefail
# A replacement is taken as it is, & included (bash 5.2 would put the match there).
shopt -u patsub_replacement 2>/dev/null || true
setup=$1 version=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "winget-manifest: $*" >&2; exit 1; }
# The product's name, from common/product.h: the package's and the entry's.
product=$(cmake -P "$here/../cmake/product-name.cmake")
[ -f "$setup" ] || fail "no setup $setup"
sha256=$(sha256sum "$setup" | cut -d' ' -f1)
url=${QUORVANE_INSTALLER_URL:-https://downloads.example.com/quorvane/$version/$(basename "$setup")}
[[ $url =~ ^[Hh][Tt][Tt][Pp][Ss]?://.+$ ]] || fail "QUORVANE_INSTALLER_URL '$url' is not an http(s) address"
# Each value on one line as YAML takes it: quoted, with its own quotes doubled.
quoted() { local text=${1//\'/\'\'}; printf "'%s'" "$text"; }
values=(
    "PRODUCT=$(quoted "$product")"
    "IDENTIFIER=$(quoted "${QUORVANE_WINGET_ID:-$product.$product}")"
    "VERSION=$(quoted "$version")"
    "PUBLISHER=$(quoted "${QUORVANE_PUBLISHER-$product}")"
    "LICENSE=$(quoted "${QUORVANE_LICENSE:-Proprietary}")"
    "DESCRIPTION=$(quoted "${QUORVANE_DESCRIPTION:-$product, a Java desktop application}")"
    "INSTALLER_URL=$(quoted "$url")"
    "SHA256=$sha256"
)
manifest=$(<"$here/quorvane.winget.yaml.in")
for value in "${values[@]}"; do
    [[ $value != *$'\n'* ]] || fail "a setting holds a line break: ${value%%=*}"
    manifest=${manifest//@${value%%=*}@/${value#*=}}
done
printf '%s\n' "$manifest" >"$out"
