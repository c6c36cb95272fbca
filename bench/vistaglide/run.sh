#!/usr/bin/env bash
# Frame walk against its recurrence floor, the full-search recalculation
# against the normal one, the map window's redraw during a drag against a
# plain blit of the same size; then the 3-D preview on a display: playback
# frames per second over the demo terrain (PolySize 1) and a 1025 x 1025
# terrain (PolySize 4), and the model build against computing its vertices
# and normals only. Usage: run.sh BUILD_DIR
set -euo pipefail
build="${1:?build folder}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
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

preview="$build/bin/vistaglide_preview_bench"
if [ ! -x "$preview" ]; then
  echo "vistaglide_preview_bench was not built (Qt or OpenGL missing?)" >&2
  exit 1
fi
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
"$build/bin/bitrelief" "$root/samples/hills.bmp" "$tmp/hills.ter" > /dev/null
if [ -n "${DISPLAY:-}" ]; then
  echo "3-D preview on display $DISPLAY (5 s of playback each):"
  "$preview" "$root/samples/vistaglide/demo.tap" "$tmp/hills.ter" 5
else
  echo "3-D preview under a new Xvfb (5 s of playback each):"
  xvfb-run -a -s "-screen 0 1280x1024x24" "$preview" "$root/samples/vistaglide/demo.tap" "$tmp/hills.ter" 5
fi

# Adaptive detail against the uniform model over big terrains.
echo "3-D preview near the ground, adaptive detail against uniform step 1:"
"$root/bench/detail.sh" "$build" vistaglide
