#!/usr/bin/env bash
# Writes everything Vistaglide and Routely produce from terrain heights into
# OUTDIR, one folder per terrain, so that two builds can be compared byte for
# byte:
#   bench/bigterrain/outputs.sh BUILD OUTDIR [REFERENCE]
# With REFERENCE (the OUTDIR of another build), the two folders are compared
# and any difference is listed; the exit status is 1 then.
#
# Terrains: the sample terrain, the bitmap sample converted by bitrelief,
# small terrains that hold every elevation under extreme height scales and
# bases, and the big-terrain table's fractal relief (BIGTERRAIN_SIZES, "1025
# 8193" by default). Outputs per terrain: Vistaglide's --length and script,
# Routely's --stats, --count, script, POV export and POV animation files,
# the printout of bench_terrain_outputs (heights, maps, captions, new
# points, preview target, graphs, 3-D models, statistics, Targa), and for
# the sample terrains Routely's movie frames (model step 3, under Xvfb when
# no display is open).
set -euo pipefail
build="$(cd "$1" && pwd)"
out="$2"
ref="${3:-}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
sizes="${BIGTERRAIN_SIZES:-1025 8193}"
bin="$build/bin"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME="$tmp/cfg" QT_QPA_PLATFORM=offscreen
rm -rf "$out"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

# ring_cpf N FILE: a 200-point ring flight round the middle of an N-point
# terrain, looking at three points near the middle.
ring_cpf() {
  python3 "$root/bench/bigterrain/ring_flight.py" "$1" "$2"
}

# Terrains of 256 x 256 points holding every elevation once, in a shuffled
# order, under a height scale and base each; the first two with SIZE only.
python3 - "$tmp" << 'PY'
import random, struct, sys
d = sys.argv[1]
cases = [('every_80_0', 80, 0, True), ('every_neg1_7', -1, 7, True), ('every_max_min', 32767, -32768, False),
         ('every_min_max', -32768, 32767, False), ('every_odd', 12345, -321, False)]
for name, scale, base, size_only in cases:
    e = list(range(-32768, 32768))
    random.Random(name).shuffle(e)
    head = b'TERRAGENTERRAIN SIZE' + struct.pack('<hH', 255, 0)
    if not size_only:
        head += b'XPTS' + struct.pack('<HH', 256, 0) + b'YPTS' + struct.pack('<HH', 256, 0)
        head += b'SCAL' + struct.pack('<fff', 30.0, 30.0, 30.0)
    with open('%s/%s.ter' % (d, name), 'wb') as f:
        f.write(head + b'ALTW' + struct.pack('<hh', scale, base) + struct.pack('<65536h', *e) + b'EOF ')
PY

terrains=()
cp "$root/samples/vistaglide/hills.ter" "$tmp/sample.ter"
terrains+=(sample)
if [ -x "$bin/bitrelief" ]; then
  "$bin/bitrelief" "$root/samples/hills.bmp" "$tmp/bitmap.ter" > /dev/null
  terrains+=(bitmap)
fi
terrains+=(every_80_0 every_neg1_7 every_max_min every_min_max every_odd)
for n in $sizes; do
  "$build/bench/bench_make_relief" ter "$n" "$n" "$tmp/relief$n.ter"
  terrains+=("relief$n")
done

for name in "${terrains[@]}"; do
  t="$tmp/$name.ter" o="$out/$name"
  mkdir -p "$o"
  echo "$name" >&2
  n=$(python3 -c "import struct,sys; d=open(sys.argv[1],'rb').read(64); i=d.find(b'XPTS'); j=d.find(b'SIZE'); print(struct.unpack('<H',d[i+4:i+6])[0] if i>=0 else struct.unpack('<H',d[j+4:j+6])[0]+1)" "$t")
  sed "s/^CurrentTerrain=.*/CurrentTerrain=$name.ter/" "$root/samples/vistaglide/demo.tap" > "$tmp/$name.tap"
  # Each command's output and exit status; its error text without progress lines.
  run() {
    local file="$1"
    shift
    local rc=0
    "$@" > "$o/$file.out" 2> "$tmp/err" || rc=$?
    grep -v '%$' "$tmp/err" > "$o/$file.err" || true
    echo "$rc" > "$o/$file.status"
  }
  run length "$bin/vistaglide" --length "$tmp/$name.tap"
  run script "$bin/vistaglide" --script "$o/vistaglide.tgs" --output "$tmp/frames/anim" --force "$tmp/$name.tap"
  run vistaglide_outputs "$build/bench/bench_terrain_outputs" vistaglide "$tmp/$name.tap"
  cpf="$tmp/$name.cpf"
  if [ "$name" = sample ] || [ "$name" = bitmap ]; then
    cp "$root/samples/routely/flight.cpf" "$cpf"
  else
    ring_cpf "$n" "$cpf"
  fi
  run stats "$bin/routely" --terrain "$t" --stats
  run count "$bin/routely" --terrain "$t" --path "$cpf" --count
  run routely_script "$bin/routely" --terrain "$t" --path "$cpf" --script "$o/routely.tgs" --base 'C:\anim\frame'
  mkdir -p "$o/pov" "$o/povanim"
  run pov "$bin/routely" --terrain "$t" --path "$cpf" --pov "$o/pov"
  run povanim "$bin/routely" --terrain "$t" --path "$cpf" --pov-animation "$o/povanim" --frames 1-3
  run routely_outputs "$build/bench/bench_terrain_outputs" routely "$t" "$cpf"
  # The big exports as hashes, so that the folder stays small.
  for f in "$o"/pov/*.tga "$o"/povanim/*.tga; do
    [ -e "$f" ] || continue
    [ "$(stat -c %s "$f")" -gt 4000000 ] && { sha256sum < "$f" > "$f.sha256"; rm "$f"; }
  done
  # Folder names of this run are left out of the texts.
  grep -rlI -e "$tmp" -e "$out" "$o" | while read -r f; do sed -i -e "s#$tmp#TMP#g" -e "s#$out#OUT#g" "$f"; done
  if [ "$name" = sample ] || [ "$name" = bitmap ]; then
    if [ -x "$build/bin/routely_gl_bench" ]; then
      xrun=()
      [ -n "${DISPLAY:-}" ] || xrun=(xvfb-run -a -s "-screen 0 1280x1024x24")
      QT_QPA_PLATFORM=xcb "${xrun[@]}" "$build/bin/routely_gl_bench" movie "$t" "$cpf" "$tmp/movie" > /dev/null 2>&1 ||
        echo "movie frames not made" > "$o/movie.failed"
      (cd "$tmp/movie" 2> /dev/null && sha256sum frame*.bmp) > "$o/movie.sha256" || true
      rm -rf "$tmp/movie"
    fi
  fi
done

if [ -n "$ref" ]; then
  if diff -r "$ref" "$out" > "$tmp/diff"; then
    echo "outputs identical to $ref ($(find "$out" -type f | wc -l) files)"
  else
    echo "outputs differ from $ref:"
    head -50 "$tmp/diff"
    exit 1
  fi
fi
