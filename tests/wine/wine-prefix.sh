#!/usr/bin/env bash
# Throwaway Wine prefixes for the Windows tests, one per screen DPI, never a user's.
#   wine-prefix.sh create DIR   makes DIR/96 and DIR/144 (LogPixels 96 and 144) for the
#                               program, DIR/msi for the installer, and DIR/console for
#                               suites without a display: a
#                               first program without one leaves its prefix's desktop
#                               without a display for every later program
#   wine-prefix.sh remove DIR   stops their Wine servers and deletes DIR
set -euo pipefail
action=$1
root=$2
wine=${VELOMETRA_WINE:-/usr/lib/wine/wine64}
wineserver=${VELOMETRA_WINESERVER:-/usr/lib/wine/wineserver}
export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
dpis=(96 144 msi console)

case "$action" in
create)
  for dpi in "${dpis[@]}"; do
    prefix="$root/$dpi"
    [ -d "$prefix" ] && { WINEPREFIX="$prefix" "$wineserver" -k >/dev/null 2>&1 || true; }
    rm -rf "$prefix"
    mkdir -p "$prefix"
    (
      export WINEPREFIX="$prefix"
      # No display is needed to set a prefix up; wineboot would otherwise try one.
      DISPLAY= "$wine" wineboot -i >/dev/null 2>&1
      if [ "$dpi" -gt 0 ] 2>/dev/null; then
        "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
          >/dev/null 2>&1
      fi
      "$wineserver" -w
      # The server stays up between the tests that share the prefix (ten idle minutes at
      # most), so a program start does not pay for starting it again.
      "$wineserver" -p600 </dev/null >/dev/null 2>&1
    ) &
  done
  wait
  for dpi in "${dpis[@]}"; do
    [ -f "$root/$dpi/system.reg" ] || { echo "Wine prefix $root/$dpi was not created" >&2; exit 1; }
    ! [ "$dpi" -gt 0 ] 2>/dev/null ||
      grep -q '"LogPixels"=dword:0*'"$(printf '%x' "$dpi")" "$root/$dpi/user.reg" ||
      { echo "LogPixels $dpi not set in $root/$dpi" >&2; exit 1; }
  done
  ;;
remove)
  for dpi in "${dpis[@]}"; do
    [ -d "$root/$dpi" ] && WINEPREFIX="$root/$dpi" "$wineserver" -k >/dev/null 2>&1 || true
  done
  rm -rf "$root"
  ;;
*)
  echo "usage: $0 create|remove DIR" >&2
  exit 2
  ;;
esac
