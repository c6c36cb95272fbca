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
  --benchmark_min_time=0.3 --benchmark_format=json 2>/dev/null | python3 -c '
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
