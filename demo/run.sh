#!/usr/bin/env bash
# The typical road through the suite on the bundled sample data. Each step
# script in demo/steps runs in name order with:
#   BIN      folder of the built programs
#   SAMPLES  the bundled sample data (samples/)
#   OUT      the folder the demo writes to (demo-out/)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export BIN="$(cd "${1:-$root/build/bin}" && pwd)"
export SAMPLES="$root/samples"
export OUT="$root/demo-out"
rm -rf "$OUT"
mkdir -p "$OUT"
for step in "$root"/demo/steps/*.sh; do
  echo "== $(basename "$step" .sh)"
  bash "$step"
  echo
done
echo "Demo finished: everything it made is in $OUT"
ls -l "$OUT"
