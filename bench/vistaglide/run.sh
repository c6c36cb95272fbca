#!/usr/bin/env bash
# Frame walk against its recurrence floor, and the full-search recalculation
# against the normal one. Usage: run.sh BUILD_DIR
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
