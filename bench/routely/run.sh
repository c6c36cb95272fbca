#!/usr/bin/env bash
# Routely's core: curve building and the solver's scaling (100 ... 1000
# points, expected linear), the full elimination for comparison, frame
# counting of a long flight over a 4097 x 4097 terrain, then one command-line
# run that reads such a terrain and counts the frames.
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
"$build/bin/routely_bench" --benchmark_min_time=0.2

# The map window's drawing: medians of 7 runs each, and the targets (the
# 50% map of a 4097 x 4097 terrain with a 200-point path in at most 50 ms
# and within 3x of a plain pass over every point; a drag step on a
# 1025 x 1025 map in at most 16 ms). Processor time is judged: on a loaded
# machine the wall clock also counts the other programs' turns.
echo "map drawing (medians of 7 runs)"
"$build/bin/routely_map_bench" --benchmark_repetitions=7 --benchmark_report_aggregates_only=true \
  --benchmark_min_time=0.5 --benchmark_format=json 2>/dev/null | python3 -c '
import json, sys
runs = {b["run_name"]: b for b in json.load(sys.stdin)["benchmarks"] if b.get("aggregate_name") == "median"}
def ms(name, key):
    return runs[name][key]
draw, plain, drag = "BM_DrawMapHalfView4097", "BM_PlainPass4097", "BM_DragStep1025"
for n in (draw, plain, drag):
    print("  %-26s %8.2f ms processor  %8.2f ms wall" % (n, ms(n, "cpu_time"), ms(n, "real_time")))
ratio = ms(draw, "cpu_time") / ms(plain, "cpu_time")
ok = ms(draw, "cpu_time") <= 50 and ratio <= 3 and ms(drag, "cpu_time") <= 16
print("  map / plain pass: %.2fx; targets (50 ms, 3x, 16 ms): %s" % (ratio, "met" if ok else "NOT met"))
'
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
python3 - "$tmp" <<'PY'
import math, struct, sys
d = sys.argv[1]
n = 4097
row = struct.pack('<%dh' % n, *[int(3000 * math.sin(x / 300.0)) for x in range(n)])
with open(d + '/big.ter', 'wb') as f:
    f.write(b'TERRAGENTERRAIN SIZE' + struct.pack('<hH', n - 1, 0) + b'XPTS' + struct.pack('<HH', n, 0)
            + b'YPTS' + struct.pack('<HH', n, 0) + b'ALTW' + struct.pack('<hh', 64, 0))
    for y in range(n):
        f.write(row)
    f.write(b'\0\0EOF ')
pts = []
for i in range(1, 201):
    a = 2 * math.pi * i / 200
    pts.append('%d,%d,300,50,1.414,0' % (round(2048 + 1800 * math.cos(a)), round(2048 + 1800 * math.sin(a))))
with open(d + '/long.cpf', 'w') as f:
    f.write('ROUTELY3FILE\nTotalCameraPoints\n200\nCameraPointsFollow\n' + '\n'.join(pts) + '\n')
PY
echo "command line: read a 4097 x 4097 terrain and count the frames of a 200-point flight (3 runs)"
XDG_CONFIG_HOME="$tmp/cfg" "$build/bin/routely" --terrain "$tmp/big.ter" --path "$tmp/long.cpf" --count | head -2
/usr/bin/time -f "  %e s wall, %M KiB peak" bash -c "for i in 1 2 3; do XDG_CONFIG_HOME=\"$tmp/cfg\" \"$build/bin/routely\" --terrain \"$tmp/big.ter\" --path \"$tmp/long.cpf\" --count >/dev/null; done"

# The 3-D view under an X display (Xvfb with Mesa's llvmpipe when none is
# open): movie frames per second at 320 x 240 over the demo terrain with the
# sample flight, and preview frames per second over a 1025 x 1025 terrain,
# both with the model at step 3. Targets: 15 movie and 25 preview frames per
# second. The machine may be shared: the processor time per frame tells what
# a frame costs apart from waiting for a processor.
if [ -x "$build/bin/routely_gl_bench" ]; then
  root="$(cd "$(dirname "$0")/../.." && pwd)"
  "$build/bin/bitrelief" "$root/samples/hills.bmp" "$tmp/hills.ter" >/dev/null
  python3 - "$tmp" <<'PY'
import math, struct, sys
n = 1025
with open(sys.argv[1] + '/big1025.ter', 'wb') as f:
    f.write(b'TERRAGENTERRAIN SIZE' + struct.pack('<hH', n - 1, 0) + b'XPTS' + struct.pack('<HH', n, 0)
            + b'YPTS' + struct.pack('<HH', n, 0) + b'ALTW' + struct.pack('<hh', 256, 0))
    for y in range(n):
        f.write(struct.pack('<%dh' % n, *[int(8000 * math.sin(x / 40.0) * math.cos(y / 55.0)) for x in range(n)]))
    f.write(b'\0\0EOF ')
PY
  run=()
  [ -n "${DISPLAY:-}" ] || run=(xvfb-run -a -s "-screen 0 1280x1024x24")
  export QT_QPA_PLATFORM=xcb
  "${run[@]}" "$build/bin/routely_gl_bench" movie "$tmp/hills.ter" "$root/samples/routely/flight.cpf" "$tmp/frames" 2>/dev/null
  "${run[@]}" "$build/bin/routely_gl_bench" preview "$tmp/big1025.ter" 200 2>/dev/null
fi

# Adaptive detail against the uniform model over big terrains.
echo "3-D view near the ground, adaptive detail against uniform step 1:"
"$(cd "$(dirname "$0")/../.." && pwd)/bench/detail.sh" "$build" routely
