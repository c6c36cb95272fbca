#!/usr/bin/env bash
# Times every whole-field operation of reliefbench's core, then one full
# command-line run (load, noise, posterize, save) as a user would start it.
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
"$build/bin/reliefbench_bench" --benchmark_min_time=0.2
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
"$build/bin/reliefbench" --seed 1 --blank 30000 --noise 20 --save "$tmp/in.ter" >/dev/null
echo "command line: load, noise, posterize, save (5 runs)"
/usr/bin/time -f "  %e s wall, %M KiB peak" bash -c "for i in 1 2 3 4 5; do \"$build/bin/reliefbench\" --seed \$i --load \"$tmp/in.ter\" --noise 10 --posterize 6 --save \"$tmp/out.ter\" >/dev/null; done"
