#!/usr/bin/env bash
# Runs the paint benchmarks and prints, for every case, our time over the peer's from the
# same run.
set -euo pipefail
build=${1:-build-bench}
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
"$build/bench/velometra_runtime_bench" "${VELOMETRA_BENCH_SECONDS:-10}"
