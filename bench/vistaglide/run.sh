#!/usr/bin/env bash
<<<<<<< HEAD
# Frame walk against its recurrence floor, and the full-search recalculation
# against the normal one; then the 3-D preview on a display: playback frames
# per second over the demo terrain (PolySize 1) and a 1025 x 1025 terrain
# (PolySize 4), and the model build against computing its vertices and
# normals only. Usage: run.sh BUILD_DIR
=======
# Frame walk against its recurrence floor, the full-search recalculation
# against the normal one, and the map window's redraw during a drag against a
# plain blit of the same size. Usage: run.sh BUILD_DIR
>>>>>>> main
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
<<<<<<< HEAD

preview="$build/bin/vistaglide_preview_bench"
if [ ! -x "$preview" ]; then
  echo "vistaglide_preview_bench was not built (Qt or OpenGL missing?)" >&2
  exit 1
fi
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
"$build/bin/bitrelief" "$root/samples/hills.bmp" "$tmp/hills.ter" > /dev/null
echo "3-D preview under $( [ -n "${DISPLAY:-}" ] && echo "display $DISPLAY" || echo "a fresh Xvfb" ) (5 s of playback each):"
if [ -n "${DISPLAY:-}" ]; then
  "$preview" "$root/samples/vistaglide/demo.tap" "$tmp/hills.ter" 5
else
  xvfb-run -a -s "-screen 0 1280x1024x24" "$preview" "$root/samples/vistaglide/demo.tap" "$tmp/hills.ter" 5
=======
map="$build/bin/vistaglide_map_bench"
if [ -x "$map" ]; then
  "$map" --benchmark_report_aggregates_only=true
  echo "Targets: map redraw median at most 16 ms and within 3x of the plain blit."
else
  echo "vistaglide_map_bench was not built (Qt or Google Benchmark missing?)" >&2
>>>>>>> main
fi
