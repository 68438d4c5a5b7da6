#!/usr/bin/env bash
# The installer under Wine: a silent install puts the program, its Start-menu shortcut, its
# registry value and its uninstall entry (version, publisher) in place; installing a rebuild
# (the same version, a new product code) replaces that install instead of adding a second
# product; the installed program starts, shows its window and ends with 0 when closed; a silent
# uninstall takes all of it away again.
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
work=$(mktemp -d)
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
read -r -t 10 number <&"$fd" || fail "Xvfb did not start"
export DISPLAY=":$number"

# A rebuild of the same version: wixl gives every build a new product code and package code,
# and nothing else of the installer changes between two builds of the same sources.
product_code() { msiinfo export "$1" Property | tr -d '\r' | awk -F'\t' '$1 == "ProductCode" { print $2 }'; }
new_guid() { echo "{$(tr a-f A-F </proc/sys/kernel/random/uuid)}"; }
summary() { msiinfo suminfo "$msi" | sed -n "s/^$1: //p"; }
rebuilt="$work/Velometra-rebuilt.msi"
cp "$msi" "$rebuilt"
msibuild "$rebuilt" -q "UPDATE Property SET Value = '$(new_guid)' WHERE Property = 'ProductCode'" \
  -s "$(summary Subject)" "$(summary Author)" "$(summary Template)" "$(new_guid)" ||
  fail "could not make a rebuilt installer"
first_code=$(product_code "$msi")
rebuilt_code=$(product_code "$rebuilt")
[ -n "$first_code" ] && [ -n "$rebuilt_code" ] && [ "$first_code" != "$rebuilt_code" ] ||
  fail "the two installers do not differ in product code: $first_code, $rebuilt_code"

installed="$WINEPREFIX/drive_c/Program Files/Velometra/Velometra.exe"
executables() { find "$WINEPREFIX/drive_c" -iname Velometra.exe 2>/dev/null; }
shortcuts() { find "$WINEPREFIX/drive_c" -iname Velometra.lnk 2>/dev/null; }
uninstall_entries() {
  "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null |
    tr -d '\r' | awk '/^HKEY/ { key = $0 } /DisplayName +REG_SZ +Velometra$/ { print key }'
}
value_of() { # value_of KEY NAME
  "$wine" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v n="$2" '$1 == n { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}
count() { grep -c . <<<"$1" || true; }
# The shortcut's component keeps its place by this value; in a per-machine install HKMU is HKLM.
program_key='HKLM\Software\Velometra'

# install MSI CODE: installs MSI and checks that exactly one Velometra is there, the one
# with product code CODE.
install() {
  "$wine" msiexec /i "Z:${1//\//\\}" /qn || fail "msiexec /i $(basename "$1") exited with $?"
  [ -f "$installed" ] || fail "no $installed after installing $(basename "$1")"
  cmp -s "$installed" "$exe" || fail "the installed executable differs from the build's"
  local found
  found=$(executables)
  [ "$(count "$found")" -eq 1 ] || fail "$(count "$found") copies of Velometra.exe installed:"$'\n'"$found"
  found=$(shortcuts)
  [ "$(count "$found")" -eq 1 ] || fail "$(count "$found") Start-menu shortcuts Velometra.lnk:"$'\n'"$found"
  [[ $found == *"/Start Menu/Programs/Velometra.lnk" ]] || fail "the shortcut is not in the Start menu: $found"
  found=$(uninstall_entries)
  [ "$(count "$found")" -eq 1 ] || fail "$(count "$found") uninstall entries named Velometra:"$'\n'"$found"
  [[ $found == *"\\$2" ]] || fail "the uninstall entry $found is not the installed product $2"
  [ "$(value_of "$found" DisplayVersion)" = "1.0.0.0" ] || fail "uninstall entry version is not 1.0.0.0"
  [ "$(value_of "$found" Publisher)" = "Velometra developers" ] || fail "uninstall entry has no publisher"
  [ "$(value_of "$program_key" StartMenuShortcut)" = "0x1" ] || fail "no $program_key StartMenuShortcut"
}

[ -z "$(executables)$(shortcuts)$(uninstall_entries)" ] ||
  fail "the prefix already holds an installed Velometra"

install "$msi" "$first_code"
install "$rebuilt" "$rebuilt_code"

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

"$wine" msiexec /x "Z:${rebuilt//\//\\}" /qn || fail "msiexec /x exited with $?"
[ -z "$(executables)" ] || fail "Velometra.exe is still there after the uninstall: $(executables)"
[ ! -d "$(dirname "$installed")" ] || fail "the install folder is still there after the uninstall"
[ -z "$(shortcuts)" ] || fail "the Start-menu shortcut is still there after the uninstall"
[ -z "$(uninstall_entries)" ] || fail "the uninstall entry is still there after the uninstall"
for root in HKLM HKCU; do
  ! "$wine" reg query "$root"'\Software\Velometra' >/dev/null 2>&1 ||
    fail "$root\\Software\\Velometra is still there after the uninstall"
done
echo "installed, reinstalled a rebuild over it, started, closed with 0 and uninstalled"
