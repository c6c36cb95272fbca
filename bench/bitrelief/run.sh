#!/usr/bin/env bash
# Converting a 4097 x 4097 24-bit bitmap: bitrelief against gdal_translate
# doing the same conversion to a Terragen file, and against a plain copy
# that reads the input and writes an output of the terrain's size.
set -euo pipefail
build="$1"
runs="${RUNS:-7}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
"$build/bench/bench_make_bmp" 4097 "$tmp/big.bmp"
size=$(( 48 + 2 * 4097 * 4097 + 2 + 4 ))

# Median wall time in milliseconds of a command over $runs runs (after one warm-up).
median_ms() {
  "$@" > /dev/null 2>&1
  local times=()
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(date +%s%N); "$@" > /dev/null 2>&1; t1=$(date +%s%N)
    times+=( $(( (t1 - t0) / 1000 )) )
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)]/1000}'
}

bit=$(median_ms "$build/bin/bitrelief" "$tmp/big.bmp" "$tmp/big.ter")
copy=$(median_ms "$build/bench/bench_plain_copy" "$tmp/big.bmp" "$tmp/copy.out" "$size")
echo "bitrelief 4097x4097 24-bit:  median ${bit} ms over $runs runs"
echo "plain copy (read input, write $size bytes): median ${copy} ms"
awk -v a="$bit" -v b="$copy" 'BEGIN {printf "bitrelief / plain copy = %.2f (target: at most 2)\n", a / b}'
if command -v gdal_translate > /dev/null; then
  # GDAL's Terragen writer wants float input and a height span; it writes
  # the whole file (and on some versions still complains about the span).
  gdal=$(median_ms gdal_translate -q -of Terragen -b 1 -ot Float32 -co MINUSERPIXELVALUE=-1000 \
         -co MAXUSERPIXELVALUE=1000 "$tmp/big.bmp" "$tmp/gdal.ter")
  echo "gdal_translate -of Terragen: median ${gdal} ms ($(stat -c %s "$tmp/gdal.ter" 2>/dev/null || echo no) bytes written)"
  awk -v a="$gdal" -v b="$bit" 'BEGIN {printf "gdal_translate / bitrelief = %.1f (target: at least 10)\n", a / b}'
else
  echo "gdal_translate not installed: GDAL comparison skipped"
fi

# A 4097 x 4097 16-bit grayscale PNG: bitrelief against gdal_translate
# writing the same picture as a raw 16-bit file (target: at most 1.5 times).
if command -v gdal_translate > /dev/null; then
  "$build/bench/bench_make_png16" 4097 "$tmp/big16.png"
  png=$(median_ms "$build/bin/bitrelief" "$tmp/big16.png" "$tmp/big16.ter")
  raw=$(median_ms gdal_translate -q -of ENVI -ot UInt16 "$tmp/big16.png" "$tmp/big16.r16")
  echo "bitrelief 4097x4097 16-bit PNG: median ${png} ms over $runs runs"
  echo "gdal_translate to raw 16-bit:   median ${raw} ms"
  awk -v a="$png" -v b="$raw" 'BEGIN {printf "bitrelief / gdal_translate = %.2f (target: at most 1.5)\n", a / b}'
else
  echo "gdal_translate not installed: 16-bit PNG comparison skipped"
fi
