#!/usr/bin/env bash
# Runs a Windows executable under Wine in the throwaway prefix of a DPI.
#   wine-run.sh EXE [DPI [ARG...]]  the process becomes Wine's (DPI 96 when not given)
#   wine-run.sh --capture EXE       a suite, its output through a file, in the 96 prefix
#                                   when DISPLAY is set, else in the console prefix without
#                                   one; the file is for ctest: Wine's services,
#                                   started by the first program, would otherwise keep
#                                   ctest's pipe open for as long as the server lives
set -euo pipefail
capture=0
if [ "$1" = --capture ]; then
  capture=1
  shift
fi
exe=$1
dpi=${2:-96}
shift $(($# > 1 ? 2 : 1))
[ "$dpi" -gt 0 ] 2>/dev/null || dpi=96
[ $capture -eq 0 ] || [ -n "${DISPLAY:-}" ] || dpi=console
: "${VELOMETRA_WINE_PREFIXES:?the directory wine-prefix.sh created}"
export WINEPREFIX="$VELOMETRA_WINE_PREFIXES/$dpi"
export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
wine=${VELOMETRA_WINE:-/usr/lib/wine/wine64}
[ -f "$WINEPREFIX/system.reg" ] || { echo "no Wine prefix at $WINEPREFIX" >&2; exit 125; }
[ -f "$exe" ] || { echo "$exe not built (make windows)" >&2; exit 126; }
if [ $capture -eq 0 ]; then
  exec "$wine" "$exe" "$@"
fi
output=$(mktemp)
trap 'rm -f "$output"' EXIT
code=0
"$wine" "$exe" >"$output" 2>&1 </dev/null || code=$?
cat "$output"
exit $code
