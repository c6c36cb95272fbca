#!/usr/bin/env bash
# A first start as a new user has it: the suite installed into a temporary folder, a home folder that
# holds nothing, and each window program started the way its desktop entry starts it. The program
# must show its main window and no message box: a missing settings or command file is normal on a
# first start. Checks every window program and names each one that fails.
#   first_start_test.sh BUILD_DIR
# Needs an X display; without one it starts a virtual one of its own (Xvfb picks a free display
# number itself, so tests that run side by side never share one).
set -u
build=$1
if [ -z "${DISPLAY:-}" ]; then
    command -v Xvfb > /dev/null || { echo "first start: no display and no Xvfb"; exit 1; }
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3> "$fifo" > /dev/null 2>&1 &
    xvfb=$!
    read -r -t 30 number < "$fifo" || { echo "first start: Xvfb did not start"; kill $xvfb; exit 1; }
    rm -f "$fifo"
    DISPLAY=:$number bash "$0" "$@"
    status=$?
    kill $xvfb 2> /dev/null
    exit $status
fi
for tool in xdotool xprop; do
    command -v $tool > /dev/null || { echo "first start: $tool is missing (scripts/deps.sh installs it)"; exit 1; }
done

root=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2> /dev/null; done
    rm -rf "$root"
}
trap cleanup EXIT
if ! DESTDIR="$root/stage" cmake --install "$build" --prefix /usr > "$root/install.log" 2>&1; then
    cat "$root/install.log"
    echo "FAIL: cmake --install"
    exit 1
fi
usr=$root/stage/usr
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The visible top-level windows of a process, one line each: id, types (the first is the one
# that counts), transient-for, title.
windows_of() {
    local id props
    for id in $(xdotool search --onlyvisible --pid "$1" 2> /dev/null); do
        props=$(xprop -id "$id" _NET_WM_WINDOW_TYPE WM_TRANSIENT_FOR WM_NAME 2> /dev/null | tr '\n' ' ')
        echo "$id $props"
    done
}

for prog in reliefbench vistaglide worldtuner routely bandloom; do
    entry=$usr/share/applications/$prog.desktop
    [ -f "$entry" ] || { fail "no desktop entry for $prog"; continue; }
    # The entry's command without its file placeholder, run from the installed bin folder.
    exec_line=$(sed -n 's/^Exec=//p' "$entry" | head -n 1)
    read -r -a cmd <<< "${exec_line//%f/}"
    cmd[0]=$usr/bin/${cmd[0]}
    home=$root/home-$prog
    # A display that refuses a connection (an Xvfb without -noreset, resetting as another test's
    # last window goes) is not the program's fault: such a start is tried again, up to three
    # times. The program may reach the display late on a loaded machine: it is watched until it
    # has a window or has ended.
    for attempt in 1 2 3; do
        rm -rf "$home"
        mkdir -p "$home"
        (cd "$home" && exec env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME="$home" \
            QT_QPA_PLATFORM=xcb "${cmd[@]}") > "$root/$prog.log" 2>&1 &
        pid=$!
        pids+=("$pid")
        deadline=$((SECONDS + 90))
        while [ $SECONDS -lt $deadline ] && kill -0 "$pid" 2> /dev/null &&
            [ -z "$(xdotool search --pid "$pid" 2> /dev/null)" ]; do
            sleep 0.3
        done
        kill -0 "$pid" 2> /dev/null || ! grep -q 'could not connect to display' "$root/$prog.log" && break
        wait "$pid" 2> /dev/null
    done
    main=""
    boxes=""
    # Up to 90 s for the main window (a sanitizer build on a loaded machine starts slowly), then
    # 3 s more in which no message box may come up.
    deadline=$((SECONDS + 90))
    settle=""
    while [ $SECONDS -lt $deadline ]; do
        if ! kill -0 "$pid" 2> /dev/null; then break; fi
        list=$(windows_of "$pid")
        # Message boxes are dialogs; a splash picture is not a message.
        boxes=$(grep -E '_NET_WM_WINDOW_TYPE\(ATOM\) = _NET_WM_WINDOW_TYPE_DIALOG' <<< "$list" || true)
        [ -n "$boxes" ] && break
        if [ -z "$main" ]; then
            main=$(grep '_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NORMAL' <<< "$list" | head -n 1 || true)
            [ -n "$main" ] && settle=$((SECONDS + 3)) && deadline=$settle
        fi
        sleep 0.3
    done
    if [ -n "$boxes" ]; then
        fail "$prog showed a message box on its first start: $(sed 's/  */ /g' <<< "$boxes" | head -n 3)"
        # The box's text, where the window system exposes it, helps to find the cause.
        id=$(head -n 1 <<< "$boxes" | cut -d' ' -f1)
        import -window "$id" "$root/$prog-box.png" 2> /dev/null &&
            [ -n "${FIRST_START_SHOTS:-}" ] && cp "$root/$prog-box.png" "$FIRST_START_SHOTS/"
    elif ! kill -0 "$pid" 2> /dev/null; then
        fail "$prog ended on its first start: $(grep -v "^$" "$root/$prog.log" | head -n 30)"
    elif [ -z "$main" ]; then
        fail "$prog showed no main window within 90 s"
    else
        echo "ok: $prog starts quietly"
    fi
    kill "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
done

if [ $failures -eq 0 ]; then echo "first start: all window programs start without a message"; fi
exit $((failures > 0))
