#!/usr/bin/env bash
# The render farm: 48 frames of the sample flight at 160 x 120 rendered with
# POV-Ray through local:1, local:2 and a one-node Slurm cluster (started for
# the run; it needs root, slurm-wlm and munge, else only the local rows are
# shown). Prints the wall times, the speedup over local:1 and the overhead per
# task. Targets: local:2 and Slurm at least 1.7x local:1; Slurm's overhead at
# most 0.5 s a task.
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
root="$(cd "$(dirname "$0")/../.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
"$build/bin/bitrelief" "$root/samples/hills.bmp" "$tmp/hills.ter" >/dev/null
cp "$root/samples/routely/routepov.inc" "$tmp/" 2>/dev/null || true
XDG_CONFIG_HOME="$tmp/cfg" "$build/bin/routely_farm_bench" "$tmp/hills.ter" "$root/samples/routely/flight.cpf" 48
