#!/usr/bin/env bash
# Reliefbench edits the terrain that bitrelief made: a little noise, then
# posterized to 6 bits of height, saved for the later steps.
set -euo pipefail
"$BIN/reliefbench" --seed 2024 --load "$OUT/hills.ter" --noise 3 --posterize 6 --save "$OUT/hills-edited.ter"
# A grey bitmap of the result, to look at.
"$BIN/reliefbench" --load "$OUT/hills-edited.ter" --save "$OUT/hills-edited.bmp"
echo "reliefbench made $OUT/hills-edited.ter (and a picture of it, $OUT/hills-edited.bmp)"
