# shellcheck shell=bash
# Sourced by the signing tests: what a school's signing set-up has, made for one run in
# the folder $work and gone with it.
#   - signer.pem: a self-signed code-signing certificate; its key both in signer.p12 (under the
#     password $password) and on a software token (SoftHSM, its own configuration and token
#     folder under $work, PIN $pin) as the object "signer";
#   - stranger.pem: an unrelated certificate, which must not verify what signer signed;
#   - a time-stamping service on 127.0.0.1 ($tsa_url), stopped when the test exits, whose
#     replies are counted in $tsa_log; tsa.pem is its certificate, stranger-tsa.pem another;
#   - $dead_url: a port on 127.0.0.1 where nothing listens.
# Nothing reaches beyond 127.0.0.1. The caller sets $work and $here (this folder) first, and
# runs sign_fixture_stop on exit.
# shellcheck disable=SC2034 # the variables are the caller's to use
: "${work:?}" "${here:?}"

# A signing configuration from the caller's own environment must not leak into a test's.
for variable in $(compgen -e | grep '^VELOMETRA_SIGN_' || true); do unset "$variable"; done

softhsm_module=/usr/lib/softhsm/libsofthsm2.so
for tool in openssl osslsigncode softhsm2-util python3; do
  command -v "$tool" >/dev/null ||
    { echo "FAIL: $tool is not installed (scripts/install-deps.sh test)"; exit 1; }
done
[ -r "$softhsm_module" ] || { echo "FAIL: $softhsm_module is missing (softhsm2)"; exit 1; }

random() { head -c 12 /dev/urandom | base64 | tr -d '/+='; }
password="pw-$(random)"
pin="pin-$(random)"

# openssl takes the password from the environment, not from its command line.
certificate() { # certificate NAME [EXTENSIONS]
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Velometra test $1" \
    ${2:+-config "$work/openssl.cnf" -extensions "$2"} \
    -keyout "$work/$1.key" -out "$work/$1.pem" 2>/dev/null
}
cat >"$work/openssl.cnf" <<EOF
[ req ]
distinguished_name = dn
[ dn ]
# A time-stamping authority's certificate: RFC 3161 requires this usage, and alone, critical.
[ tsa_certificate ]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = critical, timeStamping
subjectKeyIdentifier = hash
[ tsa ]
default_tsa = tsa_settings
[ tsa_settings ]
serial = $work/tsa.serial
crypto_device = builtin
signer_cert = $work/tsa.pem
signer_key = $work/tsa.key
signer_digest = sha256
default_policy = 1.3.6.1.4.1.55555.1
digests = sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = yes
ess_cert_id_chain = no
ess_cert_id_alg = sha256
EOF
certificate signer
certificate stranger
certificate tsa tsa_certificate
certificate stranger-tsa tsa_certificate
echo 01 >"$work/tsa.serial"
VELOMETRA_TEST_PASSWORD=$password openssl pkcs12 -export -inkey "$work/signer.key" \
  -in "$work/signer.pem" -out "$work/signer.p12" -passout env:VELOMETRA_TEST_PASSWORD

# The same key on a fresh token, as a hardware token holds it.
mkdir -p "$work/tokens"
printf 'directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n' \
  "$work/tokens" >"$work/softhsm2.conf"
export SOFTHSM2_CONF="$work/softhsm2.conf"
openssl pkcs8 -topk8 -nocrypt -in "$work/signer.key" -out "$work/signer.pk8"
softhsm2-util --init-token --free --label velometra-test --so-pin "so-$pin" --pin "$pin" >/dev/null
softhsm2-util --import "$work/signer.pk8" --token velometra-test --label signer --id 01 \
  --pin "$pin" >/dev/null
rm -f "$work/signer.pk8"
token_key="pkcs11:token=velometra-test;object=signer;type=private"

# The time-stamping service, for at most ten minutes whatever becomes of the test.
tsa_port_file="$work/tsa.port"
tsa_log="$tsa_port_file.log"
python3 "$here/tsa-stub.py" "$work/openssl.cnf" "$tsa_port_file" 600 2>"$work/tsa.stderr" &
tsa_pid=$!
sign_fixture_stop() {
  kill "$tsa_pid" 2>/dev/null || true
  wait "$tsa_pid" 2>/dev/null || true
}
for _ in $(seq 100); do
  [ -s "$tsa_port_file" ] && break
  kill -0 "$tsa_pid" 2>/dev/null || { echo "FAIL: the time-stamping stub died:"; cat "$work/tsa.stderr"; exit 1; }
  sleep 0.1
done
[ -s "$tsa_port_file" ] || { echo "FAIL: the time-stamping stub did not start in 10 s"; exit 1; }
tsa_url="http://127.0.0.1:$(cat "$tsa_port_file")"
touch "$tsa_log"
# A port that was free a moment ago: bound and let go again, nothing listens there now.
dead_url="http://127.0.0.1:$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"

# stamps: how many time stamps the service has given so far.
stamps() { wc -l <"$tsa_log"; }

# verify FILE [TSA-CERTIFICATE [CA-CERTIFICATE [UNIX-TIME]]]: osslsigncode's verdict, with its
# report in FILE.verify. The signature is checked against the CA certificate (signer.pem unless
# given), a time stamp against the TSA certificate (tsa.pem unless given); an empty argument
# takes the default. With a time, the check is made as on that day (without a time stamp).
verify() {
  osslsigncode verify -CAfile "${3:-$work/signer.pem}" -TSA-CAfile "${2:-$work/tsa.pem}" \
    ${4:+-time "$4"} -in "$1" >"$1.verify" 2>&1
}
# A day when the throwaway certificates (two days) have expired.
after_expiry=$(($(date +%s) + 5 * 86400))
# stamped FILE: the last verify found a time stamp and checked it.
stamped() { grep -q '^Timestamp Server Signature verification: ok' "$1.verify"; }
