#!/usr/bin/env bash
# Builds the Windows program and its installer as `make package-windows` does, in a build
# folder of its own, with a throwaway key on a software token (PKCS#11) and a time-stamping
# service on 127.0.0.1 (sign-fixture.sh), and checks that:
#   - configured without a time-stamping service, the build stops with the refusal and makes
#     no installer;
#   - configured with one, the executable left in the build folder, the executable inside the
#     installer (taken out with msiextract) and the installer are each signed: osslsigncode
#     verifies them against the signer, with a time stamp it verifies against the service;
#     and the installer carries the build folder's executable byte for byte.
# The build folder is kept between runs, so that a rerun only links and signs again.
#
#   signed-build.sh SOURCE-DIR WORK
set -euo pipefail

source_dir=$(cd "$1" && pwd) root=$2
here=$(cd "$(dirname "$0")" && pwd)
build="$root/build"
# The fixture's own folder is $work, as sign-fixture.sh expects.
work="$root/fixture"
rm -rf "$work" "$root/extract"
mkdir -p "$work"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
command -v msiextract >/dev/null || { echo "FAIL: msiextract is not installed (msitools)"; exit 1; }

# shellcheck source-path=SCRIPTDIR source=sign-fixture.sh
. "$here/sign-fixture.sh"
trap sign_fixture_stop EXIT

export VELOMETRA_SIGN_PKCS11_MODULE="$softhsm_module" VELOMETRA_SIGN_PKCS11_KEY="$token_key"
export VELOMETRA_SIGN_CERT="$work/signer.pem" VELOMETRA_SIGN_PIN="$pin"

exe="$build/Velometra.exe"
msi="$build/Velometra-1.0.0.0-x64.msi"
# What a previous run signed must be made again by this one.
rm -f "$exe" "$msi"
configure() { # configure TIMESTAMP-URL
  cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake" -DVELOMETRA_TESTS=OFF \
    -DVELOMETRA_TIMESTAMP_URL="$1" >"$root/configure.log" 2>&1 ||
    { cat "$root/configure.log"; echo "FAIL: configuring the Windows build failed"; exit 1; }
}

configure ""
if cmake --build "$build" -j 2 --target msi >"$root/refused.log" 2>&1; then
  fail "the build signed without a time-stamping service"
else
  grep -q "refusing to sign Velometra.exe without a time stamp" "$root/refused.log" ||
    { tail -n 20 "$root/refused.log"; fail "the build failed, but not with the refusal"; }
fi
[ -e "$msi" ] && fail "an installer was made although signing was refused"

configure "$tsa_url"
cmake --build "$build" -j 2 --target msi >"$root/build.log" 2>&1 ||
  { tail -n 30 "$root/build.log"; echo "FAIL: the signed build failed"; exit 1; }
cat "$root/refused.log" "$root/build.log" | grep -qF -- "$pin" && fail "the build printed the PIN"

mkdir -p "$root/extract"
msiextract -C "$root/extract" "$msi" >/dev/null
inside=$(find "$root/extract" -name Velometra.exe)
[ -n "$inside" ] || { echo "FAIL: no Velometra.exe in $msi"; exit 1; }
for file in "$exe" "$inside" "$msi"; do
  if ! verify "$file"; then
    fail "$file: the signature does not verify:
$(tail -n 5 "$file.verify")"
  elif ! stamped "$file"; then
    fail "$file: signed without a verified time stamp"
  else
    echo "ok: $file: signed, time-stamped"
  fi
done
cmp -s "$exe" "$inside" || fail "the installer's executable is not the build folder's"

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "the build signed Velometra.exe, the installer's copy and the installer with the token's key, time-stamped"
