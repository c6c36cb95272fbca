#!/usr/bin/env bash
# Big terrains: every terrain reader and writer of the suite timed side by
# side with its reference (GDAL or cp) on the same file in the same run.
# Deterministic fractal terrains and bitmaps are made in a temporary folder
# for each size (BIGTERRAIN_SIZES, points a side; "1025 8193" by default: the
# table is for the largest, 1025 gives the slopes). Times are medians of
# RUNS runs (3) after one warm-up, memory the peak resident size from
# /usr/bin/time. The rows held to gdalinfo -stats run in turn with it, and
# their ratio is the median of the ratios round by round. Vistaglide's
# --length and Routely's --stats are also held to at most 2.5 bytes a point
# of peak memory from 8193 points a side on: the two-byte elevations and
# little else. One table is
# printed per size, then the slopes from the smallest to the largest size:
# time and memory as powers of the number of points (1 = linear) and the
# memory each further point costs.
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
root="$(cd "$(dirname "$0")/../.." && pwd)"
sizes="${BIGTERRAIN_SIZES:-1025 8193}"
runs="${RUNS:-3}"
for tool in gdalinfo gdal_translate; do
  if ! command -v "$tool" > /dev/null; then
    echo "$tool not installed: the big-terrain table needs GDAL (make deps)"
    exit 0
  fi
done
if [ ! -x /usr/bin/time ]; then
  echo "/usr/bin/time not installed: the big-terrain table needs it (make deps)"
  exit 0
fi
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export GDAL_PAM_ENABLED=NO # no .aux.xml statistics kept between runs
export XDG_CONFIG_HOME="$tmp/cfg" QT_QPA_PLATFORM=offscreen
make="$build/bench/bench_make_relief"
bin="$build/bin"

# measure NAME CMD...: median wall seconds and the largest peak KiB of the
# runs, appended to $tmp/results as "NAME SECONDS KIB".
measure() {
  local name="$1"
  shift
  rm -rf "$tmp/out" && mkdir -p "$tmp/out"
  if ! "$@" > /dev/null 2>&1; then
    echo "failed: $*" >&2
    echo "$name NA NA" >> "$tmp/results"
    return 0
  fi
  local times=() peak=0
  for _ in $(seq "$runs"); do
    rm -rf "$tmp/out" && mkdir -p "$tmp/out"
    local t0 t1 kib
    t0=$(date +%s%N)
    /usr/bin/time -f "%M" -o "$tmp/mem" "$@" > /dev/null 2>&1
    t1=$(date +%s%N)
    times+=($(((t1 - t0) / 1000)))
    kib=$(tail -1 "$tmp/mem")
    [ "$kib" -gt "$peak" ] && peak=$kib
  done
  local median
  median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.3f", a[int((NR+1)/2)]/1e6}')
  echo "$name $median $peak" >> "$tmp/results"
}

# measure_paired NAME:CMD... : the commands (each a name, a colon and a
# command line split at blanks) run in turn, RUNS rounds after one warm-up
# round, so that a drift of the machine's speed touches all of them alike.
# Appends "NAME SECONDS KIB" for each (median wall seconds, largest peak) and,
# for every command after the first, "ratio.NAME R": the median over the
# rounds of its time over the first command's time in the same round.
measure_paired() {
  local entry name rest
  for round in $(seq 0 "$runs"); do
    for entry in "$@"; do
      name="${entry%%:*}" rest="${entry#*:}"
      rm -rf "$tmp/out" && mkdir -p "$tmp/out"
      local t0 t1
      t0=$(date +%s%N)
      # shellcheck disable=SC2086 # the command line is split at blanks on purpose
      if ! /usr/bin/time -f "%M" -o "$tmp/mem" $rest > /dev/null 2>&1; then
        echo "failed: $rest" >&2
        echo "NA" >> "$tmp/paired.$name"
        continue
      fi
      t1=$(date +%s%N)
      [ "$round" -eq 0 ] && continue # the warm-up
      echo "$(((t1 - t0) / 1000)) $(tail -1 "$tmp/mem")" >> "$tmp/paired.$name"
    done
  done
  local first="${1%%:*}"
  for entry in "$@"; do
    name="${entry%%:*}"
    if grep -q NA "$tmp/paired.$name" "$tmp/paired.$first"; then
      echo "$name NA NA" >> "$tmp/results"
      continue
    fi
    sort -n "$tmp/paired.$name" |
      awk '{ t[NR] = $1; if ($2 > m) m = $2 } END { printf "%s %.3f %d\n", name, t[int((NR + 1) / 2)] / 1e6, m }' \
        name="$name" >> "$tmp/results"
    [ "$name" = "$first" ] && continue
    paste "$tmp/paired.$name" "$tmp/paired.$first" | awk '{ printf "%.6f\n", $1 / ($3 > 0 ? $3 : 1) }' | sort -n |
      awk '{ r[NR] = $1 } END { printf "ratio.%s %.3f\n", name, r[int((NR + 1) / 2)] }' name="$name" >> "$tmp/results"
  done
  for entry in "$@"; do rm -f "$tmp/paired.${entry%%:*}"; done
}

# The rows: name, target ratio to the reference, command; reference name and command.
run_size() {
  local n="$1" d="$tmp/$1"
  mkdir -p "$d"
  "$make" ter "$n" "$n" "$d/T.ter"
  # Bitmaps are refused above 2^28 pixels from their header alone: past that
  # the bitmap row uses the largest square bitmap under the cap.
  local bn="$n"
  [ $((n * n)) -gt 268435456 ] && bn=16384
  "$make" bmp24 "$bn" "$bn" "$d/B.bmp"
  sed "s/^CurrentTerrain=.*/CurrentTerrain=T.ter/" "$root/samples/vistaglide/demo.tap" > "$d/P.tap"
  # A ring flight round the middle, looking at three points near it.
  python3 "$root/bench/bigterrain/ring_flight.py" "$n" "$d/P.cpf"
  : > "$tmp/results"
  # The rows held to gdalinfo -stats run in turn with it.
  measure_paired "ref_stats:gdalinfo -stats $d/T.ter" "length:$bin/vistaglide --length $d/P.tap" \
    "stats:$bin/routely --terrain $d/T.ter --stats" "count:$bin/routely --terrain $d/T.ter --path $d/P.cpf --count"
  measure ref_info gdalinfo "$d/T.ter"
  measure ref_cp cp "$d/T.ter" "$tmp/out/C.ter"
  measure ref_tiff gdal_translate -q -ot Byte -scale -of GTiff "$d/T.ter" "$tmp/out/T.tif"
  measure ref_outsize gdal_translate -q -outsize 257 257 "$d/B.bmp" "$tmp/out/B.tif"
  measure dump "$bin/worldtuner" --dump "$d/T.ter"
  measure copy "$bin/worldtuner" "$d/T.ter" '' "$tmp/out/W.ter"
  measure pov "$bin/routely" --terrain "$d/T.ter" --path "$d/P.cpf" --pov "$tmp/out"
  measure bitmap "$bin/reliefbench" --load "$d/B.bmp" --save "$tmp/out/R.ter"
  cp "$tmp/results" "$tmp/results.$n"
  rm -rf "$d"
  awk -v n="$n" -v bn="$bn" '
    { t[$1] = $2; m[$1] = $3 }
    # A memory target (bytes a point of peak memory) is checked when given.
    function row(label, key, ref, reflabel, target, memTarget,   ratio, bpt, mem) {
      if (t[key] == "NA" || t[ref] == "NA") {
        printf "%-42s failed (or its reference %s did)\n", label, reflabel
        return
      }
      # Paired rows carry the median of their ratios round by round.
      ratio = ("ratio." key in t) ? t["ratio." key] : t[key] / (t[ref] > 0 ? t[ref] : 0.001)
      bpt = m[key] * 1024 / (n * n)
      # The target is for 8193 points a side and more, where the 18 MiB the
      # programs take for themselves weigh less than a third of a byte a point.
      mem = memTarget == "" || n < 8193 ? "" : sprintf(", %.2f B/pt (<= %s) %s", bpt, memTarget, bpt <= memTarget ? "ok" : "OVER")
      printf "%-42s %7.3f s %8.1f MiB %6.2f B/pt | %-30s %7.3f s %7.1f MiB | %5.2fx (<= %s) %s%s\n",
             label, t[key], m[key] / 1024, bpt, reflabel, t[ref], m[ref] / 1024,
             ratio, target, ratio <= target ? "ok" : "OVER", mem
    }
    END {
      printf "\n%d x %d points (%d bytes of heights), medians of '"$runs"' runs\n", n, n, 2 * n * n
      printf "%-42s %27s %6s | %-30s %18s | ratio\n", "command", "time    peak", "", "reference", "time    peak"
      row("vistaglide --length", "length", "ref_stats", "gdalinfo -stats", 1, 2.5)
      row("routely --terrain T.ter --stats", "stats", "ref_stats", "gdalinfo -stats", 1, 2.5)
      row("routely --terrain T.ter --path P --count", "count", "ref_stats", "gdalinfo -stats", 1)
      row("worldtuner --dump T.ter", "dump", "ref_info", "gdalinfo", 2)
      row("worldtuner T.ter '"''"' OUT.ter", "copy", "ref_cp", "cp", 5)
      row("routely --terrain T.ter --path P --pov", "pov", "ref_tiff", "gdal_translate -ot Byte -scale", 1)
      row(bn == n ? "reliefbench --load B.bmp --save T.ter" : "reliefbench --load B.bmp (" bn "^2) --save",
          "bitmap", "ref_outsize", "gdal_translate -outsize 257", 1.5)
    }' "$tmp/results"
}

for n in $sizes; do
  run_size "$n"
done

first=$(echo "$sizes" | tr ' ' '\n' | sort -n | head -1)
last=$(echo "$sizes" | tr ' ' '\n' | sort -n | tail -1)
if [ "$first" != "$last" ]; then
  join <(grep -v '^ratio\.' "$tmp/results.$first" | sort) <(grep -v '^ratio\.' "$tmp/results.$last" | sort) | awk -v a="$first" -v b="$last" '
    BEGIN {
      printf "\nslopes from %d to %d points a side (power of the number of points; 1 = linear)\n", a, b
      printf "%-12s %10s %12s %22s\n", "row", "time", "memory", "memory per extra point"
      k = log((b * b) / (a * a))
    }
    $2 == "NA" || $4 == "NA" { printf "%-12s %10s\n", $1, "failed"; next }
    {
      dt = ($2 > 0 && $4 > 0) ? log($4 / $2) / k : 0
      dm = log($5 / $3) / k
      printf "%-12s %10.2f %12.2f %17.2f B/pt\n", $1, dt, dm, ($5 - $3) * 1024 / (b * b - a * a)
    }'
fi
