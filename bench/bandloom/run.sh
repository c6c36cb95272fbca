#!/usr/bin/env bash
# Times the strata engine on the largest strata the window allows.
set -euo pipefail
build="$1"
if [ -x "$build/bench/bandloom_bench" ]; then
  "$build/bench/bandloom_bench" --benchmark_min_time=0.2
else
  echo "bandloom_bench was not built (Google Benchmark missing?)"
fi
