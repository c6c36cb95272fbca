#!/usr/bin/env bash
# Pictures of each window program in the middle of its work, taken on a virtual display with a
# window manager: docs/screenshots/<program>.png. Reliefbench, Worldtuner and Bandloom are started
# on the demo data and driven as a user would drive them (keys, clicks, their own file dialogs),
# then their windows are taken together from the screen; Vistaglide's and Routely's pictures are
# cut from the screens that demo/screenshots.sh takes (run it first: `make screenshots` does).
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
  pid=""

  # start PROGRAM TITLE [ARG...]: starts the program with a home folder of its own and waits for
  # its window titled TITLE; sets pid and win.
  start() {
    local prog=$1 title=$2
    shift 2
    mkdir -p "$DATA/home-$prog"
    (cd "$DATA" && HOME="$DATA/home-$prog" XDG_CONFIG_HOME="$DATA/home-$prog/.config" QT_QPA_PLATFORM=xcb \
      exec "$BIN/$prog" "$@") > "$DATA/$prog.log" 2>&1 &
    pid=$!
    win=$(wait_window "$pid" "$title") || {
      echo "window-shots: no window '$title' from $prog" >&2
      cat "$DATA/$prog.log" >&2
      return 1
    }
    sleep 1
  }
  # wait_window PID TITLE: the id of the process's visible window whose title matches TITLE.
  wait_window() {
    local id=""
    for _ in $(seq 1 100); do
      id=$(xdotool search --onlyvisible --pid "$1" --name "$2" 2> /dev/null | head -n 1 || true)
      [ -n "$id" ] && { echo "$id"; return 0; }
      sleep 0.2
    done
    return 1
  }
  # click WINDOW X Y: a left click at a point of the window's inside.
  click() {
    xdotool mousemove --window "$1" "$2" "$3" click 1
    sleep 0.7
  }
  # keys WINDOW KEY...: keys to the window, which is brought to the front first.
  keys() {
    local w=$1
    shift
    xdotool windowactivate --sync "$w" 2> /dev/null || true
    xdotool key --delay 120 "$@"
    sleep 0.7
  }
  # open_file TITLE PATH: fills the program's open dialog titled TITLE with PATH.
  open_file() {
    local dialog
    dialog=$(wait_window "$pid" "$1") || { echo "window-shots: no dialog '$1'" >&2; return 1; }
    xdotool windowactivate --sync "$dialog" 2> /dev/null || true
    sleep 0.5
    xdotool type --delay 15 "$2"
    xdotool key Return
    sleep 1.5
  }
  # shot PROGRAM: the screen area that holds all visible windows of the program, frames included.
  shot() {
    local prog=$1 x0=100000 y0=100000 x1=0 y1=0 id x y w h
    sleep 2 # let the windows lay out and paint
    for id in $(xdotool search --onlyvisible --pid "$pid" 2> /dev/null); do
      eval "$(xwininfo -id "$id" -frame 2> /dev/null |
        sed -n 's/^ *Absolute upper-left X: *\(-*[0-9]*\)/x=\1/p; s/^ *Absolute upper-left Y: *\(-*[0-9]*\)/y=\1/p; s/^ *Width: *\([0-9]*\)/w=\1/p; s/^ *Height: *\([0-9]*\)/h=\1/p')"
      [ "$w" -gt 1 ] && [ "$h" -gt 1 ] || continue
      [ "$x" -lt "$x0" ] && x0=$x
      [ "$y" -lt "$y0" ] && y0=$y
      [ $((x + w)) -gt "$x1" ] && x1=$((x + w))
      [ $((y + h)) -gt "$y1" ] && y1=$((y + h))
    done
    [ "$x0" -lt 0 ] && x0=0
    [ "$y0" -lt 0 ] && y0=0
    import -window root -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage "$OUT/$prog.png"
    echo "window-shots: $OUT/$prog.png"
  }
  stop() {
    kill "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
  }
  # Window coordinates below are those of each program's fixed layout: x across, y down from the
  # top of the window's inside, menu bar included.

  # Reliefbench: the demo terrain loaded, noise of 10% previewed on its tab.
  if start reliefbench '^The Reliefbench' "$DATA/hills.ter"; then
    top=$(xwininfo -id "$win" | sed -n 's/^ *Height: *//p')
    menu=$((top - 397))      # the menu bar stands above the 590 x 397 client area
    click "$win" 30 $((menu + 10))     # the "Add Noise" tab
    click "$win" 25 $((menu + 56))     # the "Amount of Noise" slider ...
    keys "$win" Page_Up Page_Up        # ... to 20%
    click "$win" 190 $((menu + 190))   # "Preview"
    xdotool mousemove --window "$win" 450 $((menu + 120)) # a height readout under the mouse ...
    sleep 0.3
    xdotool mousemove --window "$win" 500 $((menu + 405)) # ... kept while the mouse rests below
    shot reliefbench
    stop
  else status=1; fi

  # Worldtuner: the demo world and terrain open, the world's surface layer selected and previewed
  # over the terrain, its tags on the "Edit" page.
  if start worldtuner 'orldtuner' "$DATA/valley.tgw"; then
    keys "$win" ctrl+t
    open_file 'Open' "$DATA/hills.ter"
    click "$win" 62 433                # the surface layer "Valley" in the file list
    click "$win" 92 155                # the preview choice ...
    xdotool key End Return             # ... "Selected Terrain"
    sleep 1
    click "$win" 474 30                # the "Edit" page
    click "$win" 525 190               # a value of the layer, shown in "Current Item"
    shot worldtuner
    stop
  else status=1; fi

  # Bandloom: the glacier settings loaded and a strata generated from them.
  if start bandloom 'Bandloom' "$DATA/glacier.bl2"; then
    sleep 3                            # the splash closes after 3 s
    top=$(xwininfo -id "$win" | sed -n 's/^ *Height: *//p')
    menu=$((top - 370))
    click "$win" 524 $((menu + 292))   # "Strata erzeugen"
    shot bandloom
    stop
  else status=1; fi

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
# Vistaglide's and Routely's windows work together: their pictures come from the whole screen
# that demo/screenshots.sh took with the demo project's timeline calculated, and with the demo
# flight loaded, a point selected and the height graph open.
screen="$root/demo-out/screenshots/vistaglide-screen.png"
if [ -f "$screen" ]; then
  convert "$screen" -crop 1570x645+0+0 +repage "$OUT/vistaglide.png"
  echo "window-shots: $OUT/vistaglide.png"
fi
screen="$root/demo-out/screenshots/routely-screen.png"
if [ -f "$screen" ]; then
  # The windows without the empty screen around them.
  convert "$screen" -bordercolor black -border 1 -trim +repage "$OUT/routely.png"
  echo "window-shots: $OUT/routely.png"
fi
