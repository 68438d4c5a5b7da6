#!/usr/bin/env bash
# Signs copies of the Windows program and its installer with a throwaway self-signed
# certificate through scripts/sign-windows.sh, as `make package-windows` does when given one,
# and checks that:
#   - osslsigncode verifies both signatures against that certificate, and not against another;
#   - the password never appears among osslsigncode's arguments (which a process list shows)
#     nor in anything the script prints;
#   - a wrong password fails the signing and leaves the file as it was;
#   - without a certificate nothing is signed: the file stays byte for byte the same.
#
#   sign-check.sh EXE MSI WORK
set -euo pipefail

exe=$1 msi=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
sign="$here/../../scripts/sign-windows.sh"
for file in "$exe" "$msi"; do
  [ -f "$file" ] || { echo "FAIL: $file not built (make package-windows)"; exit 1; }
done
rm -rf "$work"
mkdir -p "$work/bin"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A certificate for this run alone, its key in a PKCS#12 file under a random password. openssl
# takes the password from the environment, not from its command line.
password="pw-$(head -c 12 /dev/urandom | base64 | tr -d '/+=')"
export VELOMETRA_SIGN_PASSWORD=$password
certificate() { # certificate NAME
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Velometra test signer $1" \
    -keyout "$work/$1.key" -out "$work/$1.pem" 2>/dev/null
  openssl pkcs12 -export -inkey "$work/$1.key" -in "$work/$1.pem" -out "$work/$1.p12" \
    -passout env:VELOMETRA_SIGN_PASSWORD
}
certificate signer
certificate stranger

# osslsigncode as the script finds it on PATH: every argument list it gets is kept.
real=$(command -v osslsigncode) || { echo "FAIL: osslsigncode is not installed"; exit 1; }
cat >"$work/bin/osslsigncode" <<SHIM
#!/bin/sh
printf '%s\n' "\$*" >>"$work/arguments"
exec "$real" "\$@"
SHIM
chmod +x "$work/bin/osslsigncode"
export PATH="$work/bin:$PATH"

for file in "$exe" "$msi"; do
  name=$(basename "$file")
  cp "$file" "$work/$name"
  output=$(VELOMETRA_SIGN_PKCS12="$work/signer.p12" "$sign" "$work/$name" 2>&1) ||
    fail "$name: signing failed: $output"
  grep -qF -- "$password" <<<"$output" && fail "$name: the signing printed the password"
  "$real" verify -CAfile "$work/signer.pem" -in "$work/$name" >"$work/$name.verify" 2>&1 ||
    fail "$name: the signature does not verify against the signing certificate:
$(tail -n 5 "$work/$name.verify")"
  "$real" verify -CAfile "$work/stranger.pem" -in "$work/$name" >/dev/null 2>&1 &&
    fail "$name: the signature verifies against an unrelated certificate"

  # A wrong password: no signature, the file untouched.
  cp "$file" "$work/wrong-$name"
  VELOMETRA_SIGN_PKCS12="$work/signer.p12" VELOMETRA_SIGN_PASSWORD=not-the-password \
    "$sign" "$work/wrong-$name" >/dev/null 2>&1 && fail "$name: signed with a wrong password"
  cmp -s "$file" "$work/wrong-$name" || fail "$name: a failed signing changed the file"

  # No certificate: an unsigned build, the file untouched.
  cp "$file" "$work/unsigned-$name"
  env -u VELOMETRA_SIGN_PKCS12 "$sign" "$work/unsigned-$name" >/dev/null ||
    fail "$name: the unsigned build's step failed"
  cmp -s "$file" "$work/unsigned-$name" || fail "$name: changed without a certificate"
done

[ -s "$work/arguments" ] || fail "osslsigncode was never run"
grep -qF -- "$password" "$work/arguments" && fail "the password was on osslsigncode's command line"

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "signed $(basename "$exe") and $(basename "$msi"); both verify; the password stayed off command lines and output"
