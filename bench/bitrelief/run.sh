#!/usr/bin/env bash
# Converting big pictures: bitrelief against gdal_translate doing the same
# conversion, at 4097, 8193 and 16385 points a side, for a 16-bit grayscale
# PNG and a 24-bit bitmap. Each command's median wall time and median peak
# memory (resident set, /usr/bin/time) over $RUNS runs, and the ratios
# bitrelief / gdal_translate. Targets: time at most 1x gdal_translate, and
# bitrelief's memory flat in the size (under 64 MB above its start-up).
#
# gdal_translate writes the pictures as 16-bit raw files (ENVI, band 1): its
# Terragen writer refuses these pictures' height spans.
#   bench/bitrelief/run.sh BUILD_FOLDER      (SIZES="4097 8193" RUNS=3 to choose)
set -euo pipefail
build="$1"
runs="${RUNS:-3}"
sizes="${SIZES:-4097 8193 16385}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
if ! command -v gdal_translate > /dev/null; then
  echo "gdal_translate not installed: the comparison needs it"
  exit 0
fi
export GDAL_PAM_ENABLED=NO

# Median wall seconds and median peak MiB of a command over $runs runs.
measure() {
  local walls=() peaks=()
  for _ in $(seq "$runs"); do
    /usr/bin/time -f '%e %M' -o "$tmp/time" "$@" > /dev/null 2>&1 || true
    read -r wall kb < <(tail -1 "$tmp/time")
    walls+=("$wall")
    peaks+=("$kb")
  done
  local w p
  w=$(printf '%s\n' "${walls[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  p=$(printf '%s\n' "${peaks[@]}" | sort -g | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)]/1024}')
  echo "$w $p"
}

read -r _ start < <(measure "$build/bin/bitrelief")
echo "bitrelief start-up peak: ${start} MiB; medians of $runs runs"
printf '%-6s %-11s %10s %9s %10s %9s %7s %7s %14s\n' side input bitrel_s bitrel_MB gdal_s gdal_MB time_x mem_x "bitrel_MB-start"
for n in $sizes; do
  "$build/bench/bench_make_png16" "$n" "$tmp/in.png"
  "$build/bench/bench_make_bmp" "$n" "$tmp/in.bmp"
  for input in png bmp; do
    in="$tmp/in.$input"
    read -r bs bm < <(measure "$build/bin/bitrelief" "$in" "$tmp/out.ter")
    read -r gs gm < <(measure gdal_translate -q -of ENVI -b 1 -ot UInt16 "$in" "$tmp/out.raw")
    label="16-bit PNG"; [ "$input" = bmp ] && label="24-bit BMP"
    awk -v n="$n" -v l="$label" -v bs="$bs" -v bm="$bm" -v gs="$gs" -v gm="$gm" -v st="$start" \
      'BEGIN {printf "%-6s %-11s %10.2f %9.1f %10.2f %9.1f %7.2f %7.2f %14.1f\n", n, l, bs, bm, gs, gm, bs / gs, bm / gm, bm - st}'
    rm -f "$tmp/out.ter" "$tmp/out.raw" "$tmp/out.hdr"
  done
  rm -f "$tmp/in.png" "$tmp/in.bmp"
done
