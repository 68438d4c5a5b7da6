#!/usr/bin/env bash
# Signs a Windows executable or installer in place with osslsigncode (Authenticode, SHA-256),
# when a certificate is given; without one it leaves the file as it is.
#
#   scripts/sign-windows.sh FILE [TIMESTAMP-URL]
#
# The certificate and its key come as a PKCS#12 file named by VELOMETRA_SIGN_PKCS12, its
# password in VELOMETRA_SIGN_PASSWORD. The password reaches osslsigncode through a private
# file, never as an argument (a process list shows those), and is never printed. TIMESTAMP-URL, an
# RFC 3161 time-stamping service, keeps the signature valid after the certificate expires.
set -euo pipefail

file=${1:?usage: sign-windows.sh FILE [TIMESTAMP-URL]}
timestamp=${2:-}
if [ -z "${VELOMETRA_SIGN_PKCS12:-}" ]; then
  exit 0
fi
[ -r "$VELOMETRA_SIGN_PKCS12" ] || {
  echo "sign-windows.sh: cannot read the PKCS#12 file named by VELOMETRA_SIGN_PKCS12" >&2
  exit 1
}
password=${VELOMETRA_SIGN_PASSWORD:-}
unset VELOMETRA_SIGN_PASSWORD

options=(-pkcs12 "$VELOMETRA_SIGN_PKCS12" -h sha256 -n Velometra)
[ -z "$timestamp" ] || options+=(-ts "$timestamp")
# osslsigncode reads a password from a file only (it needs the file's size, which a pipe does
# not have): one in a folder of our own, readable by us alone, gone when the script ends.
# printf is the shell's own, so no process is started with the password among its arguments.
private=$(mktemp -d)
trap 'rm -rf "$private"' EXIT
umask 077
if [ -n "$password" ]; then
  printf '%s' "$password" >"$private/password"
  options+=(-readpass "$private/password")
fi
signed="$private/signed"
if ! osslsigncode sign "${options[@]}" -in "$file" -out "$signed" \
  >"$private/log" 2>&1; then
  # osslsigncode's own messages name files and options, not the password.
  cat "$private/log" >&2
  echo "sign-windows.sh: signing $(basename "$file") failed" >&2
  exit 1
fi
cat "$signed" >"$file"
echo "signed $(basename "$file")${timestamp:+ (time-stamped by $timestamp)}"
