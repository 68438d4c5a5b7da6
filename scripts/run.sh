#!/usr/bin/env bash
# Runs Velometra in the current display; with no display, runs it under Xvfb for a few
# seconds and saves a screenshot instead.
set -euo pipefail
exe=${1:?usage: run.sh PATH-TO-Velometra}

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$exe"
fi

shot=${VELOMETRA_SCREENSHOT:-$PWD/velometra-screenshot.png}
display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display number" >&2; exit 1; }

# The program's own runtime directory for this run (mktemp makes it 0700, as Qt requires):
# without XDG_RUNTIME_DIR Qt warns at start.
runtime=$(mktemp -d)
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$runtime"' EXIT
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done

DISPLAY=$display XDG_RUNTIME_DIR=$runtime "$exe" &
app=$!
sleep "${VELOMETRA_RUN_SECONDS:-4}"
DISPLAY=$display import -window root "$shot"
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
echo "No display: ran Velometra under Xvfb; screenshot saved to $shot"
