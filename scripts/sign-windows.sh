#!/usr/bin/env bash
# Signs a Windows executable or installer in place with osslsigncode (Authenticode, SHA-256),
# when a key is given; without one it leaves the file as it is.
#
#   scripts/sign-windows.sh FILE [TIMESTAMP-URL]
#
# The key comes through the environment, in one of two ways, never both at once:
#   - a PKCS#12 file with the certificate and its key: VELOMETRA_SIGN_PKCS12, its password in
#     VELOMETRA_SIGN_PASSWORD;
#   - a key on a hardware token, reached through the token's PKCS#11 module:
#     VELOMETRA_SIGN_PKCS11_MODULE (the module's library), VELOMETRA_SIGN_PKCS11_KEY (the key's
#     PKCS#11 URI, "pkcs11:token=...;object=..."), VELOMETRA_SIGN_CERT (the certificate with its
#     chain, since the token holds only the key as far as this script is concerned), and the
#     token's PIN in VELOMETRA_SIGN_PIN. osslsigncode drives the module through OpenSSL's pkcs11
#     engine (Debian's libengine-pkcs11-openssl), which it finds by name.
# The password or PIN reaches osslsigncode through a private file, never as an argument (a
# process list shows those), and is never printed.
#
# TIMESTAMP-URL is an RFC 3161 time-stamping service. A signature without a time stamp is
# valid only while the certificate is, so a release signed without one stops being trusted the
# day its certificate expires: without TIMESTAMP-URL the script refuses to sign, unless
# VELOMETRA_SIGN_UNTIMESTAMPED=1 asks for an untimestamped signature, as a test may.
set -euo pipefail

me=sign-windows.sh
file=${1:?usage: sign-windows.sh FILE [TIMESTAMP-URL]}
timestamp=${2:-}
die() {
  echo "$me: $*" >&2
  exit 1
}

# Which key, if any. Any PKCS#11 setting means the token is meant, so a half-made PKCS#11
# configuration beside a PKCS#12 file is an error rather than a silent choice.
pkcs11_set=()
for variable in VELOMETRA_SIGN_PKCS11_MODULE VELOMETRA_SIGN_PKCS11_KEY VELOMETRA_SIGN_CERT; do
  [ -z "${!variable:-}" ] || pkcs11_set+=("$variable")
done
if [ -n "${VELOMETRA_SIGN_PKCS12:-}" ] && [ ${#pkcs11_set[@]} -gt 0 ]; then
  die "both a PKCS#12 file (VELOMETRA_SIGN_PKCS12) and a PKCS#11 key (${pkcs11_set[*]}) are set;" \
    "set only the one to sign with"
fi
if [ -n "${VELOMETRA_SIGN_PKCS12:-}" ]; then
  kind="the PKCS#12 file"
  [ -r "$VELOMETRA_SIGN_PKCS12" ] || die "cannot read the PKCS#12 file named by VELOMETRA_SIGN_PKCS12"
  options=(-pkcs12 "$VELOMETRA_SIGN_PKCS12")
  secret=${VELOMETRA_SIGN_PASSWORD:-}
elif [ ${#pkcs11_set[@]} -gt 0 ]; then
  kind="the PKCS#11 key"
  missing=()
  for variable in VELOMETRA_SIGN_PKCS11_MODULE VELOMETRA_SIGN_PKCS11_KEY VELOMETRA_SIGN_CERT; do
    [ -n "${!variable:-}" ] || missing+=("$variable")
  done
  [ ${#missing[@]} -eq 0 ] || die "a PKCS#11 key needs VELOMETRA_SIGN_PKCS11_MODULE," \
    "VELOMETRA_SIGN_PKCS11_KEY and VELOMETRA_SIGN_CERT; not set: ${missing[*]}"
  [[ $VELOMETRA_SIGN_PKCS11_KEY == pkcs11:* ]] ||
    die "VELOMETRA_SIGN_PKCS11_KEY is not a PKCS#11 URI (pkcs11:token=...;object=...)"
  # The URI is an argument of osslsigncode, which any process list shows.
  [[ $VELOMETRA_SIGN_PKCS11_KEY != *pin-value=* && $VELOMETRA_SIGN_PKCS11_KEY != *pin-source=* ]] ||
    die "VELOMETRA_SIGN_PKCS11_KEY carries the PIN, which would show in a process list;" \
      "give it in VELOMETRA_SIGN_PIN instead"
  [ -r "$VELOMETRA_SIGN_PKCS11_MODULE" ] ||
    die "cannot read the PKCS#11 module named by VELOMETRA_SIGN_PKCS11_MODULE"
  [ -r "$VELOMETRA_SIGN_CERT" ] || die "cannot read the certificate named by VELOMETRA_SIGN_CERT"
  options=(-pkcs11module "$VELOMETRA_SIGN_PKCS11_MODULE" -key "$VELOMETRA_SIGN_PKCS11_KEY"
    -certs "$VELOMETRA_SIGN_CERT")
  secret=${VELOMETRA_SIGN_PIN:-}
else
  exit 0
fi
unset VELOMETRA_SIGN_PASSWORD VELOMETRA_SIGN_PIN

if [ -n "$timestamp" ]; then
  options+=(-ts "$timestamp")
elif [ "${VELOMETRA_SIGN_UNTIMESTAMPED:-}" != 1 ]; then
  die "refusing to sign $(basename "$file") without a time stamp: an untimestamped signature" \
    "stops being valid when the certificate expires, and Windows then blocks the program." \
    "Give an RFC 3161 time-stamping service (usually the certificate vendor's) with" \
    "-DVELOMETRA_TIMESTAMP_URL=http://... when configuring, or, for a test signature only," \
    "set VELOMETRA_SIGN_UNTIMESTAMPED=1"
fi
options+=(-h sha256 -n Velometra)

# osslsigncode reads a password or PIN from a file only (it needs the file's size, which a pipe
# does not have): one in a folder of our own, readable by us alone, gone when the script ends.
# printf is the shell's own, so no process is started with the secret among its arguments.
private=$(mktemp -d)
trap 'rm -rf "$private"' EXIT
umask 077
if [ -n "$secret" ]; then
  printf '%s' "$secret" >"$private/secret"
  options+=(-readpass "$private/secret")
fi
signed="$private/signed"
# No terminal: a token that wants a PIN it was not given fails rather than waiting for one
# in the middle of a build.
if ! osslsigncode sign "${options[@]}" -in "$file" -out "$signed" \
  </dev/null >"$private/log" 2>&1; then
  # osslsigncode's own messages name files, options and the URI, not the password or PIN.
  cat "$private/log" >&2
  if grep -q "Failed to find and load 'pkcs11' engine" "$private/log"; then
    echo "$me: OpenSSL's pkcs11 engine is missing (Debian: libengine-pkcs11-openssl)" >&2
  fi
  die "signing $(basename "$file") with $kind failed"
fi
cat "$signed" >"$file"
if [ -n "$timestamp" ]; then
  echo "signed $(basename "$file") with $kind, time-stamped by $timestamp"
else
  echo "signed $(basename "$file") with $kind, WITHOUT a time stamp (VELOMETRA_SIGN_UNTIMESTAMPED=1)"
fi
