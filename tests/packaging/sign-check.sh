#!/usr/bin/env bash
# Signs copies of the Windows program and its installer through scripts/sign-windows.sh, as the
# build does when given a key, with a throwaway certificate whose key is both in a PKCS#12 file
# and on a software token (SoftHSM, through its PKCS#11 module), and a time-stamping service on
# 127.0.0.1 (sign-fixture.sh). Checks that:
#   - each key (PKCS#12, PKCS#11) with each time-stamp setting signs or refuses as the table
#     below says, with the message it gives: with a service the signature verifies against the
#     signer, not against another certificate, and carries a time stamp that verifies against
#     the service's certificate and not another's; with none the script refuses before it signs
#     or asks anything, unless an untimestamped signature is asked for; with a service that does
#     not answer the signing fails;
#   - a wrong or missing password or PIN, both kinds of key at once, an incomplete PKCS#11
#     setting and a PIN inside the key's URI fail with their own message;
#   - a refused or failed signing leaves the file as it was; without a key nothing is signed;
#   - the password and the PIN never appear among osslsigncode's arguments (which a process list
#     shows) nor in anything the script prints.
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

# shellcheck source-path=SCRIPTDIR source=sign-fixture.sh
. "$here/sign-fixture.sh"
trap sign_fixture_stop EXIT

# osslsigncode as the script finds it on PATH: every argument list it gets is kept.
real=$(command -v osslsigncode)
cat >"$work/bin/osslsigncode" <<SHIM
#!/bin/sh
printf '%s\n' "\$*" >>"$work/arguments"
exec "$real" "\$@"
SHIM
chmod +x "$work/bin/osslsigncode"
export PATH="$work/bin:$PATH"
touch "$work/arguments"

# The environment each kind of key is given through (each array is read by name below).
# shellcheck disable=SC2034
pkcs12=(VELOMETRA_SIGN_PKCS12="$work/signer.p12" VELOMETRA_SIGN_PASSWORD="$password")
pkcs11=(VELOMETRA_SIGN_PKCS11_MODULE="$softhsm_module" VELOMETRA_SIGN_PKCS11_KEY="$token_key"
  VELOMETRA_SIGN_CERT="$work/signer.pem" VELOMETRA_SIGN_PIN="$pin")

# run FILE URL [NAME=VALUE...]: the script on FILE with those variables exported (in a subshell,
# not on a command line); its output in $output, its exit status in $status. A minute at most:
# a token waiting for a PIN on a terminal would otherwise hang the test.
run() {
  local file=$1 url=$2
  shift 2
  status=0
  output=$(
    # shellcheck disable=SC2163 # exports the NAME=VALUE words themselves
    [ $# -eq 0 ] || export "$@"
    timeout 60 "$sign" "$file" ${url:+"$url"} 2>&1
  ) || status=$?
  if grep -qF -- "$password" <<<"$output" || grep -qF -- "$pin" <<<"$output"; then
    fail "$(basename "$file"): the script printed the password or PIN"
  fi
}
calls() { wc -l <"$work/arguments"; }

# key × time stamp → outcome. The time stamp: "service" (the stub), "none", "untimestamped"
# (none, with VELOMETRA_SIGN_UNTIMESTAMPED=1), "dead" (a port where nothing answers). The
# outcome, and an extended regular expression the output must match.
cases=(
  "pkcs12 service signed-stamped|time-stamped by http://127\.0\.0\.1"
  "pkcs12 none refused|refusing to sign .* without a time stamp.*VELOMETRA_TIMESTAMP_URL.*VELOMETRA_SIGN_UNTIMESTAMPED=1"
  "pkcs12 untimestamped signed-unstamped|WITHOUT a time stamp"
  "pkcs12 dead failed|timestamping failed"
  "pkcs11 service signed-stamped|with the PKCS#11 key, time-stamped by http://127\.0\.0\.1"
  "pkcs11 none refused|refusing to sign .* without a time stamp.*VELOMETRA_TIMESTAMP_URL.*VELOMETRA_SIGN_UNTIMESTAMPED=1"
  "pkcs11 untimestamped signed-unstamped|with the PKCS#11 key, WITHOUT a time stamp"
  "pkcs11 dead failed|timestamping failed"
)
for row in "${cases[@]}"; do
  IFS='|' read -r setting message <<<"$row"
  read -r key stamp outcome <<<"$setting"
  declare -n environment=$key
  for file in "$exe" "$msi"; do
    name="$key-$stamp-$(basename "$file")"
    copy="$work/$name"
    cp "$file" "$copy"
    url='' extra=()
    case $stamp in
    service) url=$tsa_url ;;
    untimestamped) extra=(VELOMETRA_SIGN_UNTIMESTAMPED=1) ;;
    dead) url=$dead_url ;;
    esac
    stamps_before=$(stamps) calls_before=$(calls)
    run "$copy" "$url" "${environment[@]}" "${extra[@]}"
    grep -qE -- "$message" <<<"$output" || fail "$name: the output does not say /$message/: $output"
    case $outcome in
    signed-*)
      [ "$status" -eq 0 ] || { fail "$name: signing failed: $output"; continue; }
      verify "$copy" || fail "$name: the signature does not verify against the signing certificate:
$(tail -n 5 "$copy.verify")"
      cp "$copy.verify" "$copy.report"
      verify "$copy" "" "$work/stranger.pem" &&
        fail "$name: the signature verifies against an unrelated certificate"
      ;;
    *)
      [ "$status" -ne 0 ] || fail "$name: signed, but it should have been $outcome"
      cmp -s "$file" "$copy" || fail "$name: a $outcome signing changed the file"
      ;;
    esac
    case $outcome in
    signed-stamped)
      stamped "$copy" || fail "$name: the signature carries no verified time stamp:
$(grep -i timestamp "$copy.report")"
      [ "$(stamps)" -eq $((stamps_before + 1)) ] || fail "$name: the service gave no time stamp"
      # osslsigncode then checks the signature as of today, which passes; the stamp must not.
      verify "$copy" "$work/stranger-tsa.pem"
      stamped "$copy" && fail "$name: the time stamp verifies against another service's certificate"
      # What the time stamp is for: the signature outlives the certificate.
      verify "$copy" "" "" "$after_expiry" ||
        fail "$name: the time-stamped signature does not verify once the certificate has expired"
      ;;
    signed-unstamped)
      grep -q '^Timestamp is not available' "$copy.report" ||
        fail "$name: an untimestamped signature claims a time stamp"
      # Why a release must not be signed so.
      verify "$copy" "" "" "$after_expiry" &&
        fail "$name: the untimestamped signature still verifies after the certificate expired"
      [ "$(stamps)" -eq "$stamps_before" ] || fail "$name: the service was asked"
      ;;
    refused)
      [ "$(calls)" -eq "$calls_before" ] || fail "$name: osslsigncode ran although signing was refused"
      ;;
    esac
  done
  unset -n environment
done

# Settings that must fail, on the executable, each with its own message; a time-stamping
# service is given, so only the setting can be at fault. Nothing may be asked of the service.
# name | message | variables over the kind's own (NAME= empties one)
errors=(
  "both-kinds|both a PKCS#12 file .* and a PKCS#11 key|pkcs12 ${pkcs11[*]}"
  "pkcs12-and-certificate|both a PKCS#12 file .*VELOMETRA_SIGN_CERT|pkcs12 VELOMETRA_SIGN_CERT=$work/signer.pem"
  "pkcs11-without-certificate|not set: VELOMETRA_SIGN_CERT$|pkcs11 VELOMETRA_SIGN_CERT="
  "pkcs11-without-module|not set: VELOMETRA_SIGN_PKCS11_MODULE$|pkcs11 VELOMETRA_SIGN_PKCS11_MODULE="
  "key-not-a-uri|not a PKCS#11 URI|pkcs11 VELOMETRA_SIGN_PKCS11_KEY=01"
  "pin-in-uri|carries the PIN|pkcs11 VELOMETRA_SIGN_PKCS11_KEY=$token_key;pin-value=$pin"
  "wrong-password|with the PKCS#12 file failed|pkcs12 VELOMETRA_SIGN_PASSWORD=not-the-password"
  "wrong-pin|PIN incorrect|pkcs11 VELOMETRA_SIGN_PIN=not-the-pin"
  "no-pin|with the PKCS#11 key failed|pkcs11 VELOMETRA_SIGN_PIN="
  "unreadable-module|cannot read the PKCS#11 module|pkcs11 VELOMETRA_SIGN_PKCS11_MODULE=$work/none.so"
)
for row in "${errors[@]}"; do
  IFS='|' read -r name message variables <<<"$row"
  read -r key overrides <<<"$variables"
  declare -n environment=$key
  copy="$work/error-$name.exe"
  cp "$exe" "$copy"
  stamps_before=$(stamps)
  # shellcheck disable=SC2086 # the overrides are words: NAME=VALUE, none with spaces
  run "$copy" "$tsa_url" "${environment[@]}" $overrides
  if [ "$status" -eq 0 ]; then
    fail "$name: signed, but it should have failed"
  elif [ "$status" -eq 124 ]; then
    fail "$name: the signing hung (waiting for a PIN?)"
  fi
  grep -qE -- "$message" <<<"$output" || fail "$name: the output does not say /$message/: $output"
  cmp -s "$exe" "$copy" || fail "$name: a failed signing changed the file"
  [ "$(stamps)" -eq "$stamps_before" ] || fail "$name: the time-stamping service was asked"
  unset -n environment
done

# No key: an unsigned build, the files untouched, with or without a time-stamping service.
for file in "$exe" "$msi"; do
  copy="$work/unsigned-$(basename "$file")"
  cp "$file" "$copy"
  run "$copy" ""
  [ "$status" -eq 0 ] || fail "$(basename "$file"): the unsigned build's step failed: $output"
  run "$copy" "$tsa_url"
  [ "$status" -eq 0 ] || fail "$(basename "$file"): the unsigned build's step failed: $output"
  cmp -s "$file" "$copy" || fail "$(basename "$file"): changed without a key"
done

[ -s "$work/arguments" ] || fail "osslsigncode was never run"
grep -qF -- "$password" "$work/arguments" && fail "the password was on osslsigncode's command line"
grep -qF -- "$pin" "$work/arguments" && fail "the PIN was on osslsigncode's command line"

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "PKCS#12 and PKCS#11 keys sign $(basename "$exe") and $(basename "$msi") with a time stamp," \
  "refuse without one unless asked, fail on a dead service and on every bad setting; the" \
  "password and PIN stayed off command lines and output"
