#!/usr/bin/env bash
# check-signing.sh SOURCE PAYLOAD BIN-DIR WORK-DIR VERSION WINE-RUN
# Signed releases with a throwaway CA made here: signing twice gives the same
# bytes, the user's check passes for all three files, fails for a file with
# one byte changed and for one signed under another CA, the unsigned bytes
# come back, a key that is not RSA is refused, and the signed programs run
# (tests/wine/signed_release_test.cpp, started in the test prefix, where
# WORK-DIR is T:\signing).
set -euo pipefail
source=$1 payload=$2 bin=$3 work=$4 version=$5 wine_run=$6
check=$source/packaging/check-signature.sh
rm -rf "$work"
mkdir -p "$work/keys"
cd "$work/keys"

fail() { echo "check-signing: $*" >&2; exit 1; }

# ca NAME: a CA certificate; signer NAME CA: a code-signing certificate under it.
ca() {
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.pem" -days 30 -subj "/CN=$1" \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}
signer() {
    openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=$1" 2>/dev/null
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >"$1.ext"
    openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -CAcreateserial -out "$1.pem" -days 30 \
        -extfile "$1.ext" 2>/dev/null
}
ca vendor-ca
signer vendor vendor-ca
ca other-ca
signer other other-ca
openssl ecparam -name prime256v1 -genkey -noout -out ec.key 2>/dev/null
openssl req -new -x509 -key ec.key -out ec.pem -days 30 -subj "/CN=ec" 2>/dev/null
cd "$source"

sign_into() {
    QUORVANE_SIGN_CERT="$work/keys/$1.pem" QUORVANE_SIGN_KEY="$work/keys/$1.key" \
        packaging/sign.sh "$bin" "$payload" "$version" "$2"
}
sign_into vendor "$work/first"
sign_into vendor "$work/second"
files=(starter.exe remover.exe quorvane-setup.exe)
for file in "${files[@]}"; do
    cmp "$work/first/$file" "$work/second/$file" || fail "$file: signing twice gave other bytes"
    cmp -s "$work/first/$file" "$bin/$file" && fail "$file: not signed"
    "$check" "$work/keys/vendor-ca.pem" "$work/first/$file" >/dev/null || fail "$file: the user's check fails"
done
(cd "$work/first" && sha256sum -c --quiet SHA256SUMS) || fail "SHA256SUMS does not list the signed files"

# The unsigned programs come back byte for byte, and are what UNSIGNED-SHA256SUMS lists.
for file in starter.exe remover.exe; do
    osslsigncode remove-signature -in "$work/first/$file" -out "$work/bare-$file" >/dev/null
    cmp "$work/bare-$file" "$bin/$file" || fail "$file: without its signature it is not the build"
    grep -qx "$(sha256sum <"$bin/$file" | cut -d' ' -f1)  $file" "$work/first/UNSIGNED-SHA256SUMS" \
        || fail "$file: UNSIGNED-SHA256SUMS does not list the build"
done

# One byte changed in the code, and a signature under another CA, both fail.
cp "$work/first/starter.exe" "$work/changed.exe"
printf '\x90' | dd of="$work/changed.exe" bs=1 seek=1100 conv=notrunc status=none
cmp -s "$work/changed.exe" "$work/first/starter.exe" && fail "the byte was not changed"
cp "$work/first/UNSIGNED-SHA256SUMS" "$work/UNSIGNED-SHA256SUMS"
sed -i 's/  starter.exe$/  changed.exe/' "$work/UNSIGNED-SHA256SUMS"
"$check" "$work/keys/vendor-ca.pem" "$work/changed.exe" "$work/UNSIGNED-SHA256SUMS" 2>/dev/null \
    && fail "a file with one byte changed passes the check"
sign_into other "$work/other"
"$check" "$work/keys/other-ca.pem" "$work/other/starter.exe" >/dev/null || fail "the other CA's own check fails"
"$check" "$work/keys/vendor-ca.pem" "$work/other/starter.exe" 2>/dev/null \
    && fail "a file signed under another CA passes the vendor's check"

# Only RSA: an ECDSA signature would differ at every signing.
sign_into ec "$work/ec" 2>/dev/null && fail "an ECDSA key was taken"
# A key that is not the certificate's is told in one line, and nothing is signed.
if QUORVANE_SIGN_CERT="$work/keys/vendor.pem" QUORVANE_SIGN_KEY="$work/keys/other.key" \
    packaging/sign.sh "$bin" "$payload" "$version" "$work/mismatch" 2>"$work/mismatch.txt"; then
    fail "a key of another certificate was taken"
fi
[ "$(wc -l <"$work/mismatch.txt")" -eq 1 ] && grep -q "is not the key of the certificate" "$work/mismatch.txt" \
    || fail "a key of another certificate is not told in one line: $(cat "$work/mismatch.txt")"
[ ! -e "$work/mismatch" ] || fail "a key of another certificate left $work/mismatch"

# The signed programs at work: the starter, and the setup and an uninstall.
(cd "$bin" && "$wine_run" signed_release_test.exe) || fail "the signed programs did not run as the unsigned ones do"
echo "signed releases: the same bytes twice, checked, unsigned bytes back, the signed programs run"
rm -rf "$work"
