# Worldtuner tunes a world and a surface map with batch scripts, without a
# window, stores the suite's terrain in the world and passes that terrain
# through its own reader and writer.
set -euo pipefail
wt="$BIN/worldtuner"
s="$SAMPLES/worldtuner"

"$wt" "$s/valley.tgw" "$s/tune-world.txt" "$OUT/valley-tuned.tgw"
ter="$OUT/hills-edited.ter"
[ -f "$ter" ] || ter="$OUT/hills.ter"
if [ -f "$ter" ]; then
  printf 'WLDG._TER %s\n' "$ter" > "$OUT/store-terrain.txt"
  "$wt" "$OUT/valley-tuned.tgw" "$OUT/store-terrain.txt" "$OUT/valley-tuned.tgw"
fi
echo "worldtuner wrote $OUT/valley-tuned.tgw ($(stat -c %s "$OUT/valley-tuned.tgw") bytes); what changed:"
"$wt" --compare "$s/valley.tgw" "$OUT/valley-tuned.tgw" | sed 's/^/  /'

"$wt" "$s/valley.srf" "$s/tune-surface.txt" "$OUT/valley-tuned.srf"
echo "worldtuner wrote $OUT/valley-tuned.srf; its layers:"
"$wt" --dump "$OUT/valley-tuned.srf" | grep -E '^ *(Valley|Snow|Rock|Grass)$|Colour\[' | sed 's/^/  /'

if [ -f "$ter" ]; then
  "$wt" "$ter" "" "$OUT/hills-worldtuner.ter"
  if cmp -s "$ter" "$OUT/hills-worldtuner.ter"; then same="identical to its input"; else same="differs from its input"; fi
  echo "worldtuner read $ter and wrote $OUT/hills-worldtuner.ter ($same); its chunks:"
  "$wt" --dump "$OUT/hills-worldtuner.ter" | sed -n '2,8p' | sed 's/^/  /'
fi
