#!/usr/bin/env bash
# Vistaglide: the bundled sample project over the demo terrain; its length
# and its Terragen script, written without a window.
set -euo pipefail
terrain="$OUT/hills-edited.ter"
[ -f "$terrain" ] || terrain="$OUT/hills.ter"
if [ ! -f "$terrain" ]; then
  echo "vistaglide: no demo terrain in $OUT (the bitrelief step makes it)" >&2
  exit 1
fi
project="$OUT/vistaglide-demo.tap"
# The project names its terrain; point it at the one the demo made.
sed "s|^CurrentTerrain=.*|CurrentTerrain=$terrain|" "$SAMPLES/vistaglide/demo.tap" > "$project"
"$BIN/vistaglide" --length "$project"
mkdir -p "$OUT/vistaglide-frames"
"$BIN/vistaglide" --force --script "$OUT/vistaglide-demo.tgs" --output "$OUT/vistaglide-frames/demo" "$project"
echo "Project: $project (terrain $terrain)"
echo "Script:  $OUT/vistaglide-demo.tgs ($(grep -c '^;framenum' "$OUT/vistaglide-demo.tgs") frame blocks)"
head -n 9 "$OUT/vistaglide-demo.tgs" | tr -d '\r'
