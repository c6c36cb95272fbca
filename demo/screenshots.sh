#!/usr/bin/env bash
# Pictures of Vistaglide's windows on the demo project, after a timeline
# calculation, saved into demo-out/screenshots/. Runs on a virtual display
# (Xvfb) with a window manager when openbox is installed.
#   demo/screenshots.sh [BIN]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ "${1:-}" = --on-display ]; then
  # Inside the virtual display: a window manager, then the pictures.
  shift
  if command -v openbox > /dev/null; then
    openbox > /dev/null 2>&1 &
    wm=$!
    sleep 1
  fi
  status=0
  QT_QPA_PLATFORM=xcb "$@" || status=$?
  [ -n "${wm:-}" ] && kill "$wm" 2> /dev/null || true
  exit $status
fi
BIN="$(cd "${1:-$root/build/bin}" && pwd)"
OUT="$root/demo-out"
shots="$OUT/screenshots"
mkdir -p "$shots"
if [ ! -x "$BIN/vistaglide_screenshots" ]; then
  echo "screenshots: $BIN/vistaglide_screenshots was not built (Qt missing?)" >&2
  exit 1
fi
# The demo's terrain and project, made again when `make demo` has not run.
terrain="$OUT/hills-edited.ter"
[ -f "$terrain" ] || terrain="$OUT/hills.ter"
[ -f "$terrain" ] || "$BIN/bitrelief" "$root/samples/hills.bmp" "$terrain" > /dev/null
project="$shots/vistaglide-demo.tap"
sed "s|^CurrentTerrain=.*|CurrentTerrain=$terrain|" "$root/samples/vistaglide/demo.tap" > "$project"
# The sample command store, for the custom commands page.
[ -f "$BIN/Vistaglide.ini" ] || cp "$root/samples/vistaglide/Vistaglide.ini" "$BIN/Vistaglide.ini"

xvfb-run -a -s "-screen 0 1600x1200x24" "$0" --on-display "$BIN/vistaglide_screenshots" "$project" "$shots"
# Routely's windows on the same terrain with the sample flight (its own
# settings folder, so the user's routely.cfg plays no part).
if [ -x "$BIN/routely_screenshots" ]; then
  XDG_CONFIG_HOME="$shots/routely-config" xvfb-run -a -s "-screen 0 1600x1200x24" "$0" --on-display \
    "$BIN/routely_screenshots" "$terrain" "$root/samples/routely/flight.cpf" "$shots"
fi
echo "Screenshots in $shots"
