#!/usr/bin/env bash
# The 3-D views over fractal terrains of 1025, 4097 and 8193 points a side
# (DETAIL_SIZES), camera four units above the ground, adaptive detail at an
# error of 1 pixel against the uniform model at step 1, each run in a fresh
# process under Xvfb with Mesa's software OpenGL (or the display open).
# Every figure is the median of RUNS runs (3). Targets: adaptive at least
# 30 fps at 4097 and 20 fps at 8193, model build at most 1 s at 8193.
# Usage: detail.sh BUILD_DIR vistaglide|routely
set -euo pipefail
build="$(cd "${1:?build folder}" && pwd)"
prog="${2:?vistaglide or routely}"
sizes="${DETAIL_SIZES:-1025 4097 8193}"
runs="${RUNS:-3}"
exe="$build/bin/${prog}_detail_bench"
if [ ! -x "$exe" ]; then
  echo "${prog}_detail_bench was not built (Qt or OpenGL missing?)" >&2
  exit 1
fi
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
run=()
[ -n "${DISPLAY:-}" ] || run=(xvfb-run -a -s "-screen 0 1280x1024x24")
export QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$tmp/cfg"
for n in $sizes; do
  "$build/bench/bench_make_relief" ter "$n" "$n" "$tmp/T$n.ter"
  for mode in adaptive uniform; do
    : > "$tmp/lines"
    for _ in $(seq "$runs"); do
      # vistaglide plays 6 s; routely draws 300 frames (40 of the slow uniform model).
      if [ "$prog" = vistaglide ]; then arg=6; elif [ "$mode" = adaptive ]; then arg=300; else arg=40; fi
      "${run[@]}" "$exe" "$tmp/T$n.ter" "$mode" "$arg" 2>/dev/null | head -1 >> "$tmp/lines" || true
    done
    # The median of each figure over the runs.
    python3 - "$tmp/lines" << 'PY'
import re, statistics, sys
lines = [l.strip() for l in open(sys.argv[1]) if l.strip()]
if not lines:
    print("failed"); sys.exit(0)
num = re.compile(r'(\d+(?:\.\d+)?) (fps|px|s|MiB)')
vals = [[float(v) for v, _ in num.findall(l)] for l in lines]
med = iter([statistics.median(c) for c in zip(*vals)])
fmt = {'fps': '%.1f', 'px': '%.2f', 's': '%.2f', 'MiB': '%.0f'}
out = num.sub(lambda m: (fmt[m.group(2)] % next(med)) + ' ' + m.group(2), lines[0])
print(out + '   (median of %d)' % len(lines))
PY
  done
  rm -f "$tmp/T$n.ter"
done
