#!/usr/bin/env bash
# Runs every program's benchmarks: bench/<program>/run.sh with the build folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
for b in "$root"/bench/*/run.sh; do
  [ -e "$b" ] || continue
  echo "== $(basename "$(dirname "$b")")"
  bash "$b" "$build"
done
