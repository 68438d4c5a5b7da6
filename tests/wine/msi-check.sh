#!/usr/bin/env bash
# The installer under Wine: a silent install puts the program, its Start-menu shortcut and its
# uninstall entry (version, publisher) in place; the installed program starts, shows its window
# and ends with 0 when closed; a silent uninstall takes all of it away again.
#   msi-check.sh MSI EXE     EXE: the build's Velometra.exe, which the installed one must equal
set -euo pipefail

# Wine's services, started by the first program of the prefix, would hold ctest's output open
# for as long as the server lives: the check writes to a file, shown when it ends.
if [ -z "${VELOMETRA_MSI_CHECK_LOG:-}" ]; then
  log=$(mktemp)
  code=0
  VELOMETRA_MSI_CHECK_LOG=$log "$0" "$@" >"$log" 2>&1 </dev/null || code=$?
  cat "$log"
  rm -f "$log"
  exit $code
fi

msi=$1
exe=$2
: "${VELOMETRA_WINE_PREFIXES:?the directory wine-prefix.sh created}"
export WINEPREFIX="$VELOMETRA_WINE_PREFIXES/msi"
export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
wine=${VELOMETRA_WINE:-/usr/lib/wine/wine64}
[ -f "$msi" ] || { echo "$msi not built (make windows)" >&2; exit 1; }

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A display of our own: the installed program has to show its window somewhere.
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
program=
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
read -r -t 10 number <&"$fd" || fail "Xvfb did not start"
export DISPLAY=":$number"

installed="$WINEPREFIX/drive_c/Program Files/Velometra/Velometra.exe"
shortcuts() { find "$WINEPREFIX/drive_c" -path '*Start Menu/Programs/Velometra.lnk' 2>/dev/null; }
uninstall_entry() {
  "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null |
    tr -d '\r' | awk '/^HKEY/ { key = $0 } /DisplayName +REG_SZ +Velometra$/ { print key }'
}
value_of() { # value_of KEY NAME
  "$wine" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v n="$2" '$1 == n { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}

[ ! -e "$installed" ] || fail "the prefix already holds an installed Velometra"

"$wine" msiexec /i "Z:${msi//\//\\}" /qn ||
  fail "msiexec /i exited with $?"
[ -f "$installed" ] || fail "no $installed after the install"
cmp -s "$installed" "$exe" || fail "the installed executable differs from the build's"
[ -n "$(shortcuts)" ] || fail "no Start-menu shortcut Velometra.lnk"
key=$(uninstall_entry)
[ -n "$key" ] || fail "no uninstall entry named Velometra"
[ "$(value_of "$key" DisplayVersion)" = "1.0.0.0" ] || fail "uninstall entry version is not 1.0.0.0"
[ "$(value_of "$key" Publisher)" = "Velometra developers" ] || fail "uninstall entry has no publisher"

# The installed program starts and shows its window; Alt+F4 closes it with exit code 0.
"$wine" "$installed" &
program=$!
window=
for _ in $(seq 1 100); do
  window=$(xdotool search --name '^DIDATTICA PER LE SCUOLE' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || fail "the installed program showed no window within 20 s"
xdotool windowfocus --sync "$window" key alt+F4
code=0
wait "$program" || code=$?
program=
[ "$code" -eq 0 ] || fail "the installed program ended with $code after Alt+F4"

"$wine" msiexec /x "Z:${msi//\//\\}" /qn || fail "msiexec /x exited with $?"
[ ! -e "$installed" ] || fail "$installed is still there after the uninstall"
[ ! -d "$(dirname "$installed")" ] || fail "the install folder is still there after the uninstall"
[ -z "$(shortcuts)" ] || fail "the Start-menu shortcut is still there after the uninstall"
[ -z "$(uninstall_entry)" ] || fail "the uninstall entry is still there after the uninstall"
echo "installed, started, closed with 0 and uninstalled"
