#!/usr/bin/env bash
# Routely's flight rendered with POV-Ray, frame by frame: a few small frames
# of the sample flight through a one-node Slurm cluster started on this
# computer for the step (root, slurm-wlm and munge needed), else on this
# computer's processors.
set -euo pipefail
terrain="$OUT/hills-edited.ter"
[ -f "$terrain" ] || terrain="$OUT/hills.ter"
if ! command -v povray >/dev/null 2>&1; then
  echo "routely farm: POV-Ray is not installed; skipped"
  exit 0
fi
out="$OUT/routely-farm"
mkdir -p "$out"
export XDG_CONFIG_HOME="$out/config"
cp "$SAMPLES/routely/routepov.inc" "$out/"
render=("$BIN/routely" --terrain "$terrain" --path "$SAMPLES/routely/flight.cpf" --pov-animation "$out"
        --size 160x120 --frames 1-6 --render)
if command -v sbatch >/dev/null 2>&1 && command -v slurmctld >/dev/null 2>&1 && [ -x "$BIN/one-node-slurm" ] \
   && [ "$(id -u)" -eq 0 ]; then
  echo "Rendering 6 frames through a one-node Slurm cluster started for this step:"
  set +e
  "$BIN/one-node-slurm" bash -c 'exec "$@" --farm "slurm:$SLURM_PARTITION"' render "${render[@]}"
  rc=$?
  set -e
  if [ "$rc" -eq 3 ]; then
    echo "The one-node Slurm cluster could not start here; rendering on this computer instead:"
    "${render[@]}" --farm local
  elif [ "$rc" -ne 0 ]; then
    exit "$rc"
  fi
else
  echo "Slurm is not installed here (or this is not root): rendering the 6 frames on this computer:"
  "${render[@]}" --farm local
fi
ls "$out/frames" | sed 's/^/  /'
