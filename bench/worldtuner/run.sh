#!/usr/bin/env bash
# Times worldtuner's core on a 2049 x 2049 terrain and a world with a deep
# surface map, then a command-line run (load, batch script, write).
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
root="$(cd "$(dirname "$0")/../.." && pwd)"
"$build/bin/worldtuner_bench" --benchmark_min_time=0.2
# The window's lists: targets are a median of at most 100 ms for
# SurfaceMapFill, a "ratio" of at most 2 for RefreshAfterEdit, and at most
# 16 ms for TagFilterKeystroke.
QT_QPA_PLATFORM=offscreen "$build/bin/worldtuner_window_bench" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
echo "command line: sample world, batch script, write (20 runs)"
/usr/bin/time -f "  %e s wall, %M KiB peak" bash -c "for i in \$(seq 20); do \"$build/bin/worldtuner\" \"$root/samples/worldtuner/valley.tgw\" \"$root/samples/worldtuner/tune-world.txt\" \"$tmp/out.tgw\"; done"
