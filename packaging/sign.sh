#!/usr/bin/env bash
# sign.sh PROGRAMS PAYLOAD VERSION OUT
# Signs starter.exe and remover.exe from PROGRAMS with the vendor's certificate
# and key, builds the setup from the signed programs, signs it too, and writes
# all three to OUT with SHA256SUMS (the signed files) and UNSIGNED-SHA256SUMS
# (each file with its signature removed, as check-signature.sh compares).
#   QUORVANE_SIGN_CERT   PEM: the code-signing certificate, then any intermediate ones
#   QUORVANE_SIGN_KEY    PEM: its RSA private key (RSA signatures repeat; ECDSA ones do not)
#   QUORVANE_SIGN_TIME   the signing time in Unix seconds; by default the commit's time
#   QUORVANE_TIMESTAMP_URL  a time-stamp server; none by default, so that the bytes repeat
set -euo pipefail
programs=$1 payload=$2 version=$3 out=$4
here=$(cd "$(dirname "$0")" && pwd)
# The signature's program name: the product's, from common/product.h.
product=$(cmake -P "$here/../cmake/product-name.cmake")
cert=${QUORVANE_SIGN_CERT:?QUORVANE_SIGN_CERT names the PEM certificate to sign with}
key=${QUORVANE_SIGN_KEY:?QUORVANE_SIGN_KEY names the PEM key to sign with}
if ! openssl rsa -in "$key" -noout -check >/dev/null 2>&1; then
    echo "sign: $key is not an RSA key" >&2
    exit 1
fi
# The key must be the certificate's own; osslsigncode would only say so in
# OpenSSL's words, several lines of them.
cert_key=$(openssl x509 -in "$cert" -noout -pubkey 2>/dev/null || true)
if [ -z "$cert_key" ]; then
    echo "sign: $cert holds no certificate" >&2
    exit 1
fi
if [ "$cert_key" != "$(openssl pkey -in "$key" -pubout 2>/dev/null)" ]; then
    echo "sign: $key is not the key of the certificate in $cert" >&2
    exit 1
fi
time=${QUORVANE_SIGN_TIME:-$(git -C "$here" log -1 --format=%ct 2>/dev/null || true)}
if [ -z "$time" ]; then
    echo "sign: not in a git clone: QUORVANE_SIGN_TIME gives the signing time (Unix seconds)" >&2
    exit 1
fi
timestamp=()
[ -n "${QUORVANE_TIMESTAMP_URL:-}" ] && timestamp=(-ts "$QUORVANE_TIMESTAMP_URL")

sign() {
    rm -f "$2"
    osslsigncode sign -certs "$cert" -key "$key" -h sha256 -time "$time" -n "$product" "${timestamp[@]}" \
        -in "$1" -out "$2" >/dev/null
}

unsigned_sum() {
    local bare
    bare=$(mktemp)
    osslsigncode remove-signature -in "$1" -out "$bare.exe" >/dev/null
    echo "$(sha256sum <"$bare.exe" | cut -d' ' -f1)  $(basename "$1")"
    rm -f "$bare" "$bare.exe"
}

rm -rf "$out"
mkdir -p "$out"
for program in starter.exe remover.exe; do
    sign "$programs/$program" "$out/$program"
done
"$here/build-setup.sh" "$out" "$payload" "$version" "$out/quorvane-setup.unsigned.exe"
sign "$out/quorvane-setup.unsigned.exe" "$out/quorvane-setup.exe"
rm "$out/quorvane-setup.unsigned.exe"
cd "$out"
sha256sum starter.exe remover.exe quorvane-setup.exe >SHA256SUMS
for file in starter.exe remover.exe quorvane-setup.exe; do
    unsigned_sum "$file"
done >UNSIGNED-SHA256SUMS
# winget downloads the signed setup: its manifest names that one's SHA-256.
"$here/winget-manifest.sh" quorvane-setup.exe "${QUORVANE_PRODUCT_VERSION:-$version}" quorvane.winget.yaml
