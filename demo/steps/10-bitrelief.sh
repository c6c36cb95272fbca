# A painted grey bitmap becomes a terrain file.
set -euo pipefail
"$BIN/bitrelief" "$SAMPLES/hills.bmp" "$OUT/hills.ter"
echo "bitrelief made $OUT/hills.ter ($(stat -c %s "$OUT/hills.ter") bytes) from $SAMPLES/hills.bmp"
