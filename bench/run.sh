#!/usr/bin/env bash
# Runs the paint benchmarks and prints, for every case, our time over the peer's from the
# same run; then the running cost on Linux, and under Wine the Windows program's.
#   run.sh [BENCH_BUILD [WINDOWS_BUILD]]
# VELOMETRA_BENCH_SECONDS: each running-cost span (20 s; shorter only to try the meter out).
# VELOMETRA_BENCH_ROUNDS: how many times ours, the peer and the floor take turns (2).
set -euo pipefail
build=${1:-build-bench}
windows=${2:-build-windows}
seconds=${VELOMETRA_BENCH_SECONDS:-20}
rounds=${VELOMETRA_BENCH_ROUNDS:-2}
here=$(cd "$(dirname "$0")" && pwd)
# Pictures the checks and the running-cost bench save to be looked at go into the build.
export VELOMETRA_ARTIFACTS=${VELOMETRA_ARTIFACTS:-$build/bench-artifacts}
out=$(mktemp)
QT_QPA_PLATFORM=offscreen "$build/bench/velometra_paint_bench" --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true --benchmark_out="$out" --benchmark_out_format=csv
echo
echo "Median CPU time per paint, ours / peer (plain QPainter, antialiasing off):"
awk -F, '/_median"?,/ {
  name=$1; gsub(/"/, "", name); sub(/_median$/, "", name)
  n=split(name, part, "/"); side=part[n]; key=name; sub("/" side "$", "", key)
  t[key "," side]=$4; keys[key]=1
}
END { for (k in keys) if ((k ",Ours") in t && (k ",Peer") in t)
  printf "  %-32s %9.1f us  %9.1f us  ratio %.2f\n", k, t[k ",Ours"]/1000, t[k ",Peer"]/1000, t[k ",Ours"]/t[k ",Peer"] }' "$out" | sort
rm -f "$out"
# The floor must be the peer's window with its ticks painting nothing, or its figures say
# nothing.
"$build/bench/velometra_floor_check" --gtest_brief=1
"$build/bench/velometra_runtime_bench" "$seconds" "$rounds"

# Under Wine: the cross-built program and the plain-GDI peer, in throwaway prefixes.
wine=${VELOMETRA_WINE:-/usr/lib/wine/wine64}
if ! [ -x "$wine" ]; then
  echo
  echo "Under Wine: skipped, Wine is not installed ($wine)."
  exit 0
fi
for exe in "$windows/Velometra.exe" "$windows/bench/velometra_peer_gdi.exe"; do
  if ! [ -f "$exe" ]; then
    echo
    echo "Under Wine: skipped, $exe is not built (make bench builds it)."
    exit 0
  fi
done
prefixes=$(mktemp -d)
trap '"$here/../tests/wine/wine-prefix.sh" remove "$prefixes"' EXIT
"$here/../tests/wine/wine-prefix.sh" create "$prefixes"
VELOMETRA_LAUNCHER="$here/../tests/wine/wine-run.sh" VELOMETRA_WINE_PREFIXES="$prefixes" \
  "$build/bench/velometra_floor_check" --gtest_brief=1 \
  "$(realpath "$windows/bench/velometra_peer_gdi.exe")"
"$build/bench/velometra_runtime_bench" --wine "$(realpath "$windows/Velometra.exe")" \
  "$(realpath "$windows/bench/velometra_peer_gdi.exe")" "$prefixes" "$seconds" "$rounds"
