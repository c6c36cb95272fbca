#!/usr/bin/env bash
# Routely: the bundled sample flight over the demo terrain. Its statistics,
# its frame count, its Terragen script and a POV-Ray scene, all written
# without a window; POV-Ray renders a small picture of the scene when it is
# installed.
set -euo pipefail
terrain="$OUT/hills-edited.ter"
[ -f "$terrain" ] || terrain="$OUT/hills.ter"
if [ ! -f "$terrain" ]; then
  echo "routely: no demo terrain in $OUT (the bitrelief step makes it)" >&2
  exit 1
fi
out="$OUT/routely"
mkdir -p "$out/frames" "$out/pov"
# A private settings folder: the demo does not depend on the user's routely.cfg.
export XDG_CONFIG_HOME="$out/config"
path="$SAMPLES/routely/flight.cpf"

"$BIN/routely" --terrain "$terrain" --stats > "$out/terrain-statistics.txt"
echo "Terrain statistics of $terrain:"
sed 's/^/  /' "$out/terrain-statistics.txt"

echo "Frame count of $path:"
"$BIN/routely" --terrain "$terrain" --path "$path" --count | sed 's/^/  /'

"$BIN/routely" --terrain "$terrain" --path "$path" --script "$out/flight.tgs" --base "$out/frames/frame" \
  | sed 's/^/  /'
echo "Script:  $out/flight.tgs ($(grep -c '^FRend' "$out/flight.tgs") frame blocks); its start:"
head -n 24 "$out/flight.tgs" | tr -d '\r' | sed 's/^/  /'

"$BIN/routely" --terrain "$terrain" --path "$path" --pov "$out/pov" --smooth >/dev/null
cp "$SAMPLES/routely/routepov.inc" "$out/pov/"
echo "POV scene: $out/pov/RoutePOV.pov with $out/pov/RouteTerrain.tga (and routepov.inc)"
if command -v povray >/dev/null 2>&1; then
  (cd "$out/pov" && povray +IRoutePOV.pov +Oscene.png +FN +W320 +H240 -D +A0.3 >povray.log 2>&1) \
    && echo "POV-Ray rendered $out/pov/scene.png" \
    || echo "POV-Ray could not render the scene; see $out/pov/povray.log"
fi
