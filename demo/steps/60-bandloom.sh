#!/usr/bin/env bash
# Bandloom: a banded strata and a gradient, generated without a window from
# the bundled settings files.
set -euo pipefail
"$BIN/bandloom" --settings "$SAMPLES/bandloom/sandstone.bl2" --strata "$OUT/sandstone-strata.bmp" --seed 2024
"$BIN/bandloom" --settings "$SAMPLES/bandloom/glacier.bl2" --strata "$OUT/glacier-gradient.bmp" \
    --gradient --random-order --seed 7
"$BIN/bandloom" --settings "$SAMPLES/bandloom/sandstone.bl2" --strata "$OUT/sandstone-grey8.bmp" --8bit --seed 2024
echo "Bandloom made $OUT/sandstone-strata.bmp (24-bit bands), $OUT/glacier-gradient.bmp (24-bit gradient)"
echo "and $OUT/sandstone-grey8.bmp (the same bands as an 8-bit grey bitmap)."
