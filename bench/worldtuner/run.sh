#!/usr/bin/env bash
# Times worldtuner's core on a 2049 x 2049 terrain and a world with a deep
# surface map, then a command-line run (load, batch script, write).
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
root="$(cd "$(dirname "$0")/../.." && pwd)"
"$build/bin/worldtuner_bench" --benchmark_min_time=0.2
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
echo "command line: sample world, batch script, write (20 runs)"
/usr/bin/time -f "  %e s wall, %M KiB peak" bash -c "for i in \$(seq 20); do \"$build/bin/worldtuner\" \"$root/samples/worldtuner/valley.tgw\" \"$root/samples/worldtuner/tune-world.txt\" \"$tmp/out.tgw\"; done"
