#!/usr/bin/env bash
# Frame walk against its recurrence floor, the full-search recalculation
# against the normal one, and the map window's redraw during a drag against a
# plain blit of the same size. Usage: run.sh BUILD_DIR
set -euo pipefail
build="${1:?build folder}"
exe="$build/bin/vistaglide_bench"
if [ ! -x "$exe" ]; then
  echo "vistaglide_bench was not built (Google Benchmark missing?)" >&2
  exit 1
fi
"$exe" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true --benchmark_filter='FrameWalk|RecurrenceFloor'
"$exe" --benchmark_filter='Recalculate'
echo "Targets: FrameWalk ns_per_sample within 1.5x of RecurrenceFloor; Recalculate/1 (full search) within 2x of Recalculate/0."
map="$build/bin/vistaglide_map_bench"
if [ -x "$map" ]; then
  "$map" --benchmark_report_aggregates_only=true
  echo "Targets: map redraw median at most 16 ms and within 3x of the plain blit."
else
  echo "vistaglide_map_bench was not built (Qt or Google Benchmark missing?)" >&2
fi
