#!/usr/bin/env bash
# A picture of each window program's main window on the demo data, taken on a virtual display
# with a window manager: docs/screenshots/<program>.png, as a new user sees it after opening a file.
#   demo/window-shots.sh [BIN]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

if [ "${1:-}" = --on-display ]; then
  shift
  BIN=$1 OUT=$2 DATA=$3
  openbox > /dev/null 2>&1 &
  wm=$!
  sleep 1
  status=0
  # shot PROGRAM TITLE [ARG...]: starts the program, waits for its window titled TITLE, saves it.
  shot() {
    local prog=$1 title=$2
    shift 2
    (cd "$DATA" && QT_QPA_PLATFORM=xcb exec "$BIN/$prog" "$@") > "$DATA/$prog.log" 2>&1 &
    local pid=$! id=""
    for _ in $(seq 1 100); do
      id=$(xdotool search --onlyvisible --pid "$pid" --name "$title" 2> /dev/null | head -n 1 || true)
      [ -n "$id" ] && break
      sleep 0.2
    done
    if [ -z "$id" ]; then
      echo "window-shots: no window '$title' from $prog" >&2
      cat "$DATA/$prog.log" >&2
      status=1
    else
      sleep 4 # let it lay out and paint
      import -window "$id" "$OUT/$prog.png"
      echo "window-shots: $OUT/$prog.png"
    fi
    kill "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
  }
  shot reliefbench '^Reliefbench' "$DATA/hills.ter"
  shot worldtuner 'orldtuner' "$DATA/valley.tgw"
  shot routely '^Routely' "$DATA/hills.ter"
  shot bandloom 'Bandloom' "$DATA/glacier.bl2"
  kill "$wm" 2> /dev/null || true
  exit $status
fi

BIN="$(cd "${1:-$root/build/bin}" && pwd)"
OUT="$root/docs/screenshots"
mkdir -p "$OUT"
DATA=$(mktemp -d)
trap 'rm -rf "$DATA"' EXIT
"$BIN/bitrelief" "$root/samples/hills.bmp" "$DATA/hills.ter" > /dev/null
cp "$root/samples/worldtuner/valley.tgw" "$root/samples/worldtuner/valley.srf" \
   "$root/samples/routely/flight.cpf" "$root/samples/bandloom/glacier.bl2" "$DATA/"
xvfb-run -a -s "-screen 0 1600x1200x24" "$0" --on-display "$BIN" "$OUT" "$DATA"
# Vistaglide's windows work together: its picture is the top of the whole screen that
# demo/screenshots.sh took after a timeline calculation.
screen="$root/demo-out/screenshots/vistaglide-screen.png"
if [ -f "$screen" ]; then
  convert "$screen" -crop 1570x645+0+0 +repage "$OUT/vistaglide.png"
  echo "window-shots: $OUT/vistaglide.png"
fi
