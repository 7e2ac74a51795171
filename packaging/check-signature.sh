#!/usr/bin/env bash
# check-signature.sh VENDOR-CA.pem FILE [UNSIGNED-SHA256SUMS]
# What a user runs on a signed download (needs osslsigncode and sha256sum):
# 1. the Authenticode signature verifies against the vendor's CA certificate;
# 2. the file without its signature has the published checksum of the unsigned
#    file (UNSIGNED-SHA256SUMS beside FILE by default): the signed file is the
#    reproducible build plus a signature, and nothing else.
set -euo pipefail
ca=$1 file=$2
sums=${3:-$(dirname "$file")/UNSIGNED-SHA256SUMS}
name=$(basename "$file")
if ! osslsigncode verify -CAfile "$ca" -in "$file" >/dev/null 2>&1; then
    echo "$name: the signature does not verify against $ca" >&2
    exit 1
fi
expected=$(awk -v name="$name" '$2 == name || $2 == "*" name { print $1 }' "$sums")
if [ -z "$expected" ]; then
    echo "$name: not listed in $sums" >&2
    exit 1
fi
bare=$(mktemp -d)
trap 'rm -rf "$bare"' EXIT
osslsigncode remove-signature -in "$file" -out "$bare/$name" >/dev/null
actual=$(sha256sum <"$bare/$name" | cut -d' ' -f1)
if [ "$actual" != "$expected" ]; then
    echo "$name: without its signature it is not the published build ($actual, published $expected)" >&2
    exit 1
fi
echo "$name: signed by a certificate of $ca's CA; without the signature it is the published build $expected"
